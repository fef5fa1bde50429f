#!/usr/bin/env bash
# The Windows build end to end under Wine: skyloom-host.exe loads the plug-in
# through ScriptHookV.dll, the plug-in fetches over HTTPS through Wine's own
# WinInet, which reaches the local weather service as its http_proxy through
# a CONNECT tunnel, the service's test CA in the prefix's Root store, and the
# log and the feed must show the outcome.
#
#   fetch_under_wine.sh WINE_RUN HOST_EXE PLUGIN SERVICE_PROGRAM CASE WORK_DIR
# CASE: rain (a weather reply), refusal (a 404 reply), diag (rain with the
# diagnostic build's records), and the misbehaviours where Wine's WinInet
# hands the plug-in a reply that our Linux stand-in must hand it too:
# cut-short (a body shorter than announced), garbage (no status line),
# redirect-file (a redirect to file://, not followed); and given-up, a
# service that answers 125 s late, past the two minutes a fetch is given:
# Wine's WinInet goes on waiting when the plug-in closes the session at two
# minutes, so the open returns the whole reply late, and nothing of it may
# be applied. That case runs in real time, for 131 s or more.
set -euo pipefail
wine_run=$1 host=$2 plugin=$3 service=$4 case=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)

source "$here/weather_service.sh"
rm -rf "$work" && mkdir -p "$work"
cd "$work"
sed -e 's|<LOG_URL_AND_RESPONSE>0<|<LOG_URL_AND_RESPONSE>1<|' "$here/Skyloom.xml" >Skyloom.xml

case $case in
  rain | diag) start_weather_service "$service" --code 500 ;;
  refusal) start_weather_service "$service" --refuse city-not-found ;;
  cut-short | garbage | redirect-file) start_weather_service "$service" --code 500 --misbehave "$case" ;;
  given-up) start_weather_service "$service" --code 500 --misbehave late ;;
  *) echo "unknown case $case" >&2; exit 2 ;;
esac
trust_service_ca "$wine_run"

# Wine's WinInet takes the proxy from the environment for the preconfigured
# access type, as the plug-in asks for.
export http_proxy="$service_url"
status=0
# Until the outcome has reached the feed, however long Wine takes; for
# given-up, 8200 frames of at least 16 ms: past the late answer.
if [ "$case" = given-up ]; then frames=(8200 0); else frames=(60 1); fi
"$wine_run" "$host" "$plugin" "${frames[@]}" >host.out 2>&1 || status=$?
cat host.out
echo "--- Skyloom.log ---"
# A run that wrote no log says so rather than hiding the host's status.
if [ -f Skyloom.log ]; then tr -d '\r' <Skyloom.log | tee log.txt; else echo "(none)"; : >log.txt; fi
[ "$status" -eq 0 ] || { echo "the host check failed with exit status $status" >&2; exit 1; }

expect() {
  grep -qxF -- "$2" <(sed -E 's/^[0-9]{2}-[0-9]{2}-[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}: //' "$1") ||
    { echo "missing in $1: $2" >&2; exit 1; }
}
url='https://api.openweathermap.org/data/2.5/weather?q=London&mode=xml&APPID=7c04a9d3b2e8f1605d4c3a2b9e8f7d61'
case $case in
  rain | diag)
    expect log.txt "$url"
    expect log.txt "Successfully retrieved and parsed weather: RAIN"
    expect log.txt "Set weather to RAIN"
    grep -qF "feed (0): Set weather to RAIN" host.out || { echo "no feed post" >&2; exit 1; }
    grep -qF "asked for the weather at London (q=London) over TLS" service.out ||
      { echo "the request did not come over HTTPS" >&2; exit 1; }
    ;;
  refusal)
    expect log.txt "openweathermap.org error 404"
    grep -qF "feed (1): openweathermap.org error 404" host.out || { echo "no feed post" >&2; exit 1; }
    ! grep -q "Set weather to" log.txt || { echo "weather set after a refusal" >&2; exit 1; }
    ;;
  cut-short | garbage | redirect-file)
    case $case in
      cut-short) post="returned weather data without a condition code. Returned string: <?xml" ;;
      # Wine takes the garbage for the status line and the rest for the body.
      garbage) post="did not return weather data. Returned string: second line" ;;
      redirect-file) post="did not return weather data. Returned string: moved to a file" ;;
    esac
    grep -qF "feed (1): openweathermap.org $post" host.out || { echo "not posted: $post" >&2; exit 1; }
    ! grep -q "Set weather to" log.txt || { echo "weather set from a broken reply" >&2; exit 1; }
    ;;
  given-up)
    expect log.txt "the weather service could not be reached: no whole answer within two minutes, so Skyloom gave up on it; Skyloom tries again every minute"
    [ "$(grep -c . log.txt)" -eq 2 ] || { echo "more than the separator and the one line" >&2; exit 1; }
    grep -q "asked for the weather" service.out || { echo "the service was not asked" >&2; exit 1; }
    ! grep -q "^feed " host.out || { echo "a given-up fetch posted" >&2; exit 1; }
    ;;
esac
if [ "$case" = diag ]; then
  grep -qaF "434. pNN=" "$plugin" || { echo "no record text in the diagnostic build" >&2; exit 1; }
  for record in 372 374 "383. hk=17, pk=87" 205 208 255 257 260 358 360 425 428 "434. pNN=1, sFO=0" 443; do
    expect log.txt "$record"
  done
else
  ! grep -qaF "434. pNN=" "$plugin" || { echo "record text in the plain build" >&2; exit 1; }
  ! grep -qE '^[0-9-]+ [0-9:]+: (372|205|425)$' log.txt || { echo "a record in the plain build's log" >&2; exit 1; }
fi
echo "fetch under Wine passed ($case)"
