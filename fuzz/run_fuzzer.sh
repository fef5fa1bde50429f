#!/usr/bin/env bash
# Runs one fuzz target on its seed corpus and dictionary:
#   run_fuzzer.sh FUZZER NAME WORK_DIR [libFuzzer options...]
# New inputs go to WORK_DIR/corpus, which persists between runs, findings to
# WORK_DIR/findings; the seed corpus in the source tree is only read.
set -euo pipefail
fuzzer=$1 name=$2 work=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/corpus" "$work/findings"
exec "$fuzzer" -dict="$here/$name.dict" -artifact_prefix="$work/findings/" -print_final_stats=1 "$@" \
  "$work/corpus" "$here/corpus/$name"
