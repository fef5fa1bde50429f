#!/usr/bin/env bash
# skyloom-check.exe under Wine, in a game folder of its own, reaching the
# weather service program of the Linux build through Wine's WinInet and
# http_proxy: what it prints and its exit status.
#
#   check_under_wine.sh WINE_RUN CHECK_EXE PLUGIN SERVICE_PROGRAM CASE WORK_DIR
# CASE: rain (a weather reply), refusal (the service refuses the key),
# two-copies (a weather reply, but Skyloom installed twice), place (a
# LOCATION beyond ASCII, which must reach the service as written),
# coordinates and city-id (LOCATION's other forms, asked for as such, and
# the place found shown), far-north (a latitude beyond 90, refused before
# any request); and the certificate table, each row what Wine's WinInet
# makes of the service's TLS: not-trusted (the test CA not in the prefix),
# untrusted-alone, untrusted-chain, other-name, expired, client-only, plain
# (skyloom-weather-service --certificate), reset-mid-record (--tls-fault).
set -euo pipefail
wine_run=$1 check=$2 plugin=$3 service=$4 case=$5 work=$6
here=$(cd "$(dirname "$0")" && pwd)

source "$here/weather_service.sh"
rm -rf "$work" && mkdir -p "$work/game"
cd "$work"
# A game folder as a player makes it: the script hook, the plug-in, its
# settings, and the checker copied in beside them.
cp "$here/Skyloom.xml" "$check" "$plugin" game/
: >game/ScriptHookV.dll
# Zürich, in the file's UTF-8.
[ "$case" != place ] || sed -i 's|<LOCATION>London<|<LOCATION>Z\xC3\xBCrich,CH<|' game/Skyloom.xml
[ "$case" != coordinates ] || sed -i 's|<LOCATION>London<|<LOCATION>49.8383, 24.0232<|' game/Skyloom.xml
[ "$case" != city-id ] || sed -i 's|<LOCATION>London<|<LOCATION>id:702550<|' game/Skyloom.xml
[ "$case" != far-north ] || sed -i 's|<LOCATION>London<|<LOCATION>95.5,10.0<|' game/Skyloom.xml
[ "$case" != two-copies ] || cp "$plugin" "game/Skyloom (copy).asi"

case $case in
  rain | two-copies | place | coordinates | city-id | far-north) start_weather_service "$service" --code 500 ;;
  refusal) start_weather_service "$service" --refuse invalid-key ;;
  not-trusted) start_weather_service "$service" --code 500 ;;
  untrusted-alone | untrusted-chain | other-name | expired | client-only | plain)
    start_weather_service "$service" --code 500 --certificate "$case" ;;
  reset-mid-record) start_weather_service "$service" --code 500 --tls-fault "$case" ;;
  *) echo "unknown case $case" >&2; exit 2 ;;
esac
[ "$case" = not-trusted ] || trust_service_ca "$wine_run"
export http_proxy="$service_url"

# No folder given: it checks the folder it was copied into. No input: it
# does not wait for Enter.
status=0
"$wine_run" game/skyloom-check.exe </dev/null >check.out 2>&1 || status=$?
tr -d '\r' <check.out | tee out.txt
expect() { grep -qF -- "$1" out.txt || { echo "missing: $1" >&2; exit 1; }; }
# A fetch that failed for why, and with the key never sent.
failed_for() {
  [ "$status" -eq 1 ] || { echo "exit status $status, 1 expected" >&2; exit 1; }
  expect "failed after"
  expect ": $1. Skyloom writes why in Skyloom.log"
  expect "Skyloom would not set the weather: no reply from the weather service ($1)."
  ! grep -q "asked for the weather" service.out || { echo "the request went out" >&2; exit 1; }
}
untrusted="the service's certificate is not one this computer trusts: a proxy or security software that inspects connections is the usual cause"
case $case in
  # Wine says 12057 for a certificate sent alone, 12045 for one sent with
  # its untrusted chain: the same words.
  not-trusted | untrusted-alone | untrusted-chain) failed_for "$untrusted" ;;
  other-name)
    failed_for "the certificate that answered is for another name than the service's: something on the network answered in its place" ;;
  expired)
    failed_for "the service's certificate is out of date by this computer's clock: the computer's date or time is the usual cause" ;;
  client-only)
    failed_for "the service's certificate is invalid: something on the network answered in its place" ;;
  reset-mid-record)
    [ "$status" -eq 1 ] || { echo "exit status $status, 1 expected" >&2; exit 1; }
    expect ": the connection broke off. Skyloom writes why in Skyloom.log"
    grep -qF "over TLS" service.out || { echo "the request did not come over HTTPS" >&2; exit 1; }
    ;;
  plain)
    # Wine 8.0's WinInet, its handshake failed through a proxy, retries on a
    # new connection to the server's own address, which it never looked up,
    # and ends the whole process on an assertion; Windows would say 12157.
    # Held here so that a Wine that fixes it shows.
    [ "$status" -ne 0 ] && [ "$status" -ne 1 ] || { echo "exit status $status: Wine no longer ends the process" >&2; exit 1; }
    grep -qF "Assertion failed: server->addr_len" out.txt || { echo "not Wine's assertion" >&2; exit 1; }
    ! grep -q "asked for the weather" service.out || { echo "the request went out" >&2; exit 1; }
    ;;
  rain)
    [ "$status" -eq 0 ] || { echo "exit status $status, 0 expected" >&2; exit 1; }
    expect "ok       folder    ScriptHookV.dll and Skyloom.asi are here, one copy of Skyloom."
    expect "ok       fetch     https://api.openweathermap.org/data/2.5/weather?q=London&mode=xml&APPID=...7d61 answered in"
    grep -qF "over TLS" service.out || { echo "the request did not come over HTTPS" >&2; exit 1; }
    expect "ok       reply     condition 500 (light rain): Skyloom would set the weather to RAIN."
    expect "ok       place     the service found London (GB) at latitude 51.5085, longitude -0.1257."
    expect "Skyloom would set the weather to RAIN."
    ;;
  coordinates | city-id)
    [ "$status" -eq 0 ] || { echo "exit status $status, 0 expected" >&2; exit 1; }
    # Asked for by the form alone, through Wine's WinInet, and the place the
    # service found shown.
    if [ "$case" = coordinates ]; then asked="lat=49.8383&lon=24.0232"; place="49.8383,24.0232"; else
      asked="id=702550"; place="id:702550"; fi
    expect "?$asked&mode=xml&APPID=..."
    expect "ok       place     the service found Lviv (UA) at latitude 49.8383, longitude 24.0232."
    grep -qF "asked for the weather at $place ($asked)" service.out ||
      { echo "the service was not asked for $place:" >&2; cat service.out >&2; exit 1; }
    ! grep -q "q=" service.out || { echo "a name was asked for:" >&2; cat service.out >&2; exit 1; }
    ;;
  far-north)
    [ "$status" -eq 1 ] || { echo "exit status $status, 1 expected" >&2; exit 1; }
    expect "PROBLEM  settings  Skyloom would post \"Skyloom.xml: the element LOCATION must give a latitude from -90 to 90 first"
    expect "PROBLEM  fetch     not tried: Skyloom.xml must be right first."
    ! grep -q "asked for" service.out || { echo "a request was made:" >&2; cat service.out >&2; exit 1; }
    ;;
  refusal)
    [ "$status" -eq 1 ] || { echo "exit status $status, 1 expected" >&2; exit 1; }
    expect "PROBLEM  reply     Skyloom would log and post \"Invalid API key, if you entered your own check"
    expect "Skyloom would not set the weather: the weather service's reply: \"Invalid API key"
    ;;
  place)
    [ "$status" -eq 0 ] || { echo "exit status $status, 0 expected" >&2; exit 1; }
    # Sent percent-encoded through Wine's WinInet, and the service read the
    # name back as the player wrote it.
    expect "?q=Z%C3%BCrich,CH&mode=xml&APPID=..."
    grep -qF "asked for the weather at $(printf 'Z\xC3\xBCrich,CH') (q=Z%C3%BCrich,CH)" service.out ||
      { echo "the service was not asked for Zürich,CH:" >&2; cat service.out >&2; exit 1; }
    ;;
  two-copies)
    [ "$status" -eq 1 ] || { echo "exit status $status, 1 expected" >&2; exit 1; }
    expect "PROBLEM  folder    Skyloom.asi and Skyloom (copy).asi are both Skyloom"
    expect "Skyloom would not set the weather: 2 copies of Skyloom are installed."
    ;;
esac
# The folder named by a path from the root, as a player may write it: a
# folder to check, not a Windows-style /option. The program is the build's,
# whose own folder is no game folder.
if [ "$case" = rain ]; then
  status=0
  "$wine_run" "$check" "$PWD/game" </dev/null >named.out 2>&1 || status=$?
  tr -d '\r' <named.out >named.txt
  [ "$status" -eq 0 ] || { echo "exit status $status with the folder named, 0 expected" >&2; cat named.txt >&2; exit 1; }
  grep -qF "ok       folder    ScriptHookV.dll and Skyloom.asi are here" named.txt ||
    { echo "the named folder was not checked" >&2; cat named.txt >&2; exit 1; }
fi
! grep -q "7c04a9d3b2e8f1605d4c3a2b9e8f7d61" out.txt || { echo "the key was printed whole" >&2; exit 1; }
[ ! -e game/Skyloom.log ] || { echo "the check wrote a log" >&2; exit 1; }
echo "skyloom-check under Wine passed ($case)"
