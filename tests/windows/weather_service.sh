# Sourced by the Wine tests: starts the Linux build's skyloom-weather-service
# in the current directory and stops it when the script exits.
#
#   start_weather_service PROGRAM ARGS...   sets $service_url (http://127.0.0.1:PORT)

start_weather_service() {
  local program=$1
  shift
  if [ ! -x "$program" ]; then
    echo "no weather service program at $program: build the linux preset first" >&2
    exit 1
  fi
  "$program" "$@" --port-file port >service.out 2>&1 &
  service_pid=$!
  trap 'kill $service_pid 2>/dev/null || true' EXIT
  for _ in $(seq 100); do [ -s port ] && break; sleep 0.1; done
  [ -s port ] || { echo "the weather service did not start" >&2; cat service.out >&2; exit 1; }
  service_url="http://127.0.0.1:$(cat port)"
}
