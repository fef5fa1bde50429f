#!/usr/bin/env bash
# skyloom-sim.exe under Wine: the options the Windows build refuses, and a
# run in real time whose requests reach the weather service program of the
# Linux build only because skyloom-sim routes them there. The run has both
# a transition (the sample's 30 s) and the place's clock on, the place at
# UTC+05:45: the game's clock must show the computer's UTC time moved there.
#
#   sim_under_wine.sh WINE_RUN SIM_EXE SERVICE_PROGRAM WORK_DIR
set -euo pipefail
wine_run=$1 sim=$2 service=$3 work=$4
source "$(cd "$(dirname "$0")" && pwd)/../windows/weather_service.sh"
rm -rf "$work" && mkdir -p "$work"
cd "$work"
# Nothing in the environment may route the requests but skyloom-sim itself.
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY all_proxy ALL_PROXY

refused() {
  local message=$1 status=0
  shift
  "$wine_run" "$sim" "$@" >out 2>err || status=$?
  [ "$status" -eq 2 ] || { echo "exit status $status for $*" >&2; cat out err >&2; exit 1; }
  grep -qF -- "$message" err || { echo "no \"$message\" for $*" >&2; cat err >&2; exit 1; }
}
refused "--weather-service embedded is not available on Windows" --weather-service embedded
refused "--key is not available on Windows" --key 5000:0x57:down
refused "--start-tick is not available on Windows" --start-tick 5
refused "--start-time is not available on Windows" --start-time 2026-06-21T12:00:00

refused "--utc-offset is not available on Windows" --utc-offset +05:45

start_weather_service "$service" --code 500 --utc-offset 20700
trust_service_ca "$wine_run"

status=0
# The place's time before and after the run: the clock shows one of them.
before=$(date -u -d @$(($(date +%s) + 20700)) +%H:%M)
"$wine_run" "$sim" --dir game --sample-setting SYNC_CLOCK=1 --seconds 3 --weather-service "$service_url" \
  --trace trace.jsonl >out 2>&1 || status=$?
after=$(date -u -d @$(($(date +%s) + 20700)) +%H:%M)
tr -d '\r' <out | tee view.txt
[ "$status" -eq 0 ] || { echo "exit status $status" >&2; exit 1; }
grep -qE '^ +0:0[0-3]\.[0-9]{3}  weather  RAIN, changing from CLEAR over 30 s$' view.txt ||
  { echo "the weather did not start changing to RAIN" >&2; exit 1; }
grep -qF "feed     Set weather to RAIN" view.txt || { echo "no feed post" >&2; exit 1; }
grep -qF '"name":"set weather over time","args":["RAIN",30],"fiber":true' trace.jsonl ||
  { echo "no change over 30 s in the trace" >&2; exit 1; }
! grep -qF '"name":"set persistent weather"' trace.jsonl || { echo "an at-once change beside it" >&2; exit 1; }
grep -qF '"name":"pause clock","args":[true],"fiber":true' trace.jsonl || { echo "the clock was not paused" >&2; exit 1; }
grep -qE "^ +0:0[0-3]\.[0-9]{3}  clock    ($before|$after), paused$" view.txt ||
  { echo "the clock does not show the place's time, $before or $after" >&2; exit 1; }
grep -qF "over TLS" service.out || { echo "the request did not come over HTTPS" >&2; exit 1; }
echo "skyloom-sim under Wine passed"
