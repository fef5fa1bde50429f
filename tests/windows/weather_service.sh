# Sourced by the Wine tests: starts the Linux build's skyloom-weather-service
# in the current directory and stops it when the script exits, and makes the
# Wine prefix trust the test CA its TLS is signed by while it runs.
#
#   start_weather_service PROGRAM ARGS...   sets $service_url (http://127.0.0.1:PORT)
#   trust_service_ca WINE_RUN                the CA in the prefix's Root store, until the script exits

start_weather_service() {
  local program=$1
  shift
  if [ ! -x "$program" ]; then
    echo "no weather service program at $program: build the linux preset first" >&2
    exit 1
  fi
  "$program" "$@" --ca-der ca.der --port-file port >service.out 2>&1 &
  service_pid=$!
  trap 'kill $service_pid 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s port ] && break; sleep 0.1; done
  [ -s port ] || { echo "the weather service did not start" >&2; cat service.out >&2; exit 1; }
  service_url="http://127.0.0.1:$(cat port)"
}

# The service's CA (ca.der, which it wrote before its port) goes into the
# prefix's Root store as Windows keeps a certificate there: under the SHA-1
# of its DER, a Blob of three little-endian 32-bit values (property 0x20,
# the certificate; 1; the DER's length), then the DER. Only the prefix
# changes, and the key goes again when the script exits.
trust_service_ca() {
  local wine_run=$1
  local sha1 hex length key
  sha1=$(sha1sum ca.der | cut -d' ' -f1 | tr a-f A-F)
  length=$(stat -c %s ca.der)
  hex=$(printf '20000000 01000000 %02x%02x%02x%02x' $((length & 255)) $((length >> 8 & 255)) \
    $((length >> 16 & 255)) $((length >> 24 & 255)) | tr -d ' ')$(od -An -v -tx1 ca.der | tr -d ' \n')
  key="HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$sha1"
  "$wine_run" reg add "$key" /v Blob /t REG_BINARY /d "$hex" /f >/dev/null 2>&1 ||
    { echo "could not add the test CA to the Wine prefix" >&2; exit 1; }
  trap "kill $service_pid 2>/dev/null || true; \"$wine_run\" reg delete '$key' /f >/dev/null 2>&1 || true" EXIT
}
