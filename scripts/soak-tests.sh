#!/usr/bin/env bash
# Runs a preset's whole ctest suite in rounds for SECONDS (default 300)
# beside two CPU-bound loops, as on a busy machine, and reports the rounds
# run and the tests that failed in each. A round starts while time remains
# and runs to its end. Every failure is printed with ctest's output for it;
# the exit status is 1 if there was one, 2 for a mistake.
#   scripts/soak-tests.sh PRESET [SECONDS]
# The preset must have been built. SKYLOOM_SOAK_TESTS=REGEX runs only the
# tests that match (ctest -R); the soak's own test never runs in a round.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-}
seconds=${2:-300}
if [ -z "$preset" ] || ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/soak-tests.sh PRESET [SECONDS]" >&2
  exit 2
fi
[ -f "build/$preset/CTestTestfile.cmake" ] || { echo "soak-tests: build the $preset preset first" >&2; exit 2; }
source scripts/busy-machine.sh
busy_machine soak 2

start=$(date +%s)
end=$((start + seconds))
rounds=0 failed_rounds=0 failures=0
while [ $rounds -eq 0 ] || [ "$(date +%s)" -lt "$end" ]; do
  rounds=$((rounds + 1))
  log=$work/round$rounds
  status=0
  ctest --preset "$preset" -E '^readme_soak_tests$' ${SKYLOOM_SOAK_TESTS:+-R "$SKYLOOM_SOAK_TESTS"} >"$log" 2>&1 ||
    status=$?
  # The tests ctest lists as failed: "  42 - Name (Failed)" after its summary.
  failed=$(sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true)
  ran=$(grep -Eo '[0-9]+ tests failed out of [0-9]+' "$log" || echo "no summary")
  if [ "$status" -ne 0 ]; then
    failed_rounds=$((failed_rounds + 1))
    failures=$((failures + $(grep -c . <<<"$failed" || true)))
    echo "--- round $rounds: ctest exit status $status, $ran"
    echo "$failed"
    # ctest's output for each failed test, from its start line to the next test's.
    grep -vE '^\s*(Start +[0-9]+:|[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed)' "$log" | sed -n '1,400p'
  else
    echo "round $rounds: $ran"
  fi
done
echo "soak-tests: $preset: $rounds rounds in $(($(date +%s) - start)) s beside 2 CPU-bound loops:" \
  "$failures failed tests in $failed_rounds rounds"
[ "$failed_rounds" -eq 0 ]
