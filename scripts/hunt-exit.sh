#!/usr/bin/env bash
# Hunts a fault at skyloom-sim's exit: LOOPS loops side by side (default 3),
# for SECONDS (default 60), each starting skyloom-sim on the sample settings,
# waiting until the plug-in has posted to the feed, interrupting it as Ctrl-C
# does and checking that it ended with status 0 and nothing on stderr. Every
# failure is printed with its stderr; the exit status is 1 if there was one.
# SKYLOOM_PRESET picks the build (default asan; it must have been built),
# SKYLOOM_HUNT_LOAD=N adds N CPU-bound loops beside, as a busy machine has.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
loops=${2:-3}
preset=${SKYLOOM_PRESET:-asan}
sim=$PWD/build/$preset/bin/skyloom-sim
[ -x "$sim" ] || { echo "hunt-exit: no $sim; build the $preset preset first" >&2; exit 2; }
source scripts/busy-machine.sh
busy_machine hunt "${SKYLOOM_HUNT_LOAD:-0}"

# Waits while the command given succeeds, for 30 s at most, far beyond what
# a run needs at any step.
wait_while() {
  local waited=0
  while "$@" && [ $waited -lt 3000 ]; do
    sleep 0.01
    waited=$((waited + 1))
  done
}

# One loop: runs until the time is up, counting runs and keeping failures.
hunt() {
  local dir=$work/loop$1 end=$(($(date +%s) + seconds)) runs=0 failures=0
  mkdir -p "$dir/game"
  cp dist/Skyloom.xml "$dir/game/"
  while [ "$(date +%s)" -lt "$end" ]; do
    runs=$((runs + 1))
    # Files of this run's own, so that no line of the last run is taken for this one's.
    local out=$dir/out.$runs err=$dir/err.$runs
    "$sim" --dir "$dir/game" >"$out" 2>"$err" &
    local pid=$!
    # The plug-in has surely run once it has posted.
    not_posted() { ! grep -q ' feed ' "$out" 2>/dev/null && kill -0 "$pid" 2>/dev/null; }
    wait_while not_posted
    kill -INT "$pid" 2>/dev/null || true
    # A program still there 30 s after its Ctrl-C hangs: that is a failure too.
    wait_while kill -0 "$pid" 2>/dev/null
    kill -0 "$pid" 2>/dev/null && { echo "hung after Ctrl-C" >>"$err"; kill -KILL "$pid"; }
    local status=0
    wait "$pid" || status=$?
    if [ "$status" -ne 0 ] || [ -s "$err" ] || ! grep -q 'unloaded the plug-in' "$out"; then
      failures=$((failures + 1))
      {
        echo "--- loop $1, run $runs: exit status $status"
        tail -3 "$out"
        cat "$err"
      } >>"$dir/failures"
    fi
    rm -f "$out" "$err"
  done
  echo "$runs $failures" >"$dir/count"
}

hunters=()
for ((i = 1; i <= loops; i++)); do
  hunt "$i" &
  hunters+=($!)
done
wait_status=0
for pid in "${hunters[@]}"; do wait "$pid" || wait_status=$?; done
runs=0 failures=0
for ((i = 1; i <= loops; i++)); do
  read -r r f <"$work/loop$i/count"
  runs=$((runs + r)) failures=$((failures + f))
  [ ! -f "$work/loop$i/failures" ] || cat "$work/loop$i/failures"
done
echo "hunt-exit: $runs runs of $sim in ${seconds} s, $loops side by side, ${SKYLOOM_HUNT_LOAD:-0} CPU loops beside: $failures failed"
[ "$failures" -eq 0 ] && [ "$wait_status" -eq 0 ]
