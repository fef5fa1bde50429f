#!/usr/bin/env bash
# Fuzzes every input parser, one target after another, for SECONDS each
# (default 60): builds the fuzz preset (clang, libFuzzer, ASan and UBSan)
# and prints each target's executions and findings. New inputs are kept in
# build/fuzz/runs/NAME/corpus, so a later run goes on from there; findings
# land in build/fuzz/runs/NAME/findings. SKYLOOM_FUZZ_TARGETS picks targets
# (string_to_int settings reply); SKYLOOM_FUZZ_RUNS stops each after that
# many inputs instead.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(${SKYLOOM_FUZZ_TARGETS:-string_to_int settings reply})
declare -A max_len=([string_to_int]=64 [settings]=4096 [reply]=2100)
scripts/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
limits=(-max_total_time="$seconds")
[ -z "${SKYLOOM_FUZZ_RUNS:-}" ] || limits=(-runs="$SKYLOOM_FUZZ_RUNS")
summary=()
status=0
for name in "${targets[@]}"; do
  work=build/fuzz/runs/$name
  log=$work/last-run.log
  mkdir -p "$work"
  echo "=== $name ==="
  start=$(date +%s)
  rc=0
  bash fuzz/run_fuzzer.sh "build/fuzz/bin/skyloom_fuzz_$name" "$name" "$work" "${limits[@]}" \
    -max_len="${max_len[$name]}" >"$log" 2>&1 || rc=$?
  took=$(($(date +%s) - start))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  findings=$(find "$work/findings" -type f | wc -l)
  [ "$rc" -eq 0 ] && [ "$findings" -eq 0 ] || status=1
  [ "$rc" -eq 0 ] || tail -40 "$log"
  summary+=("$(printf '%-14s %12s execs %6ss  exit %-3s findings %s' "$name" "${execs:-?}" "$took" "$rc" "$findings")")
done
echo
printf '%s\n' "${summary[@]}"
exit $status
