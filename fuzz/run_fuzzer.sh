#!/usr/bin/env bash
# Runs one fuzz target on its seed corpus and dictionary:
#   run_fuzzer.sh FUZZER NAME WORK_DIR [libFuzzer options...]
# New inputs go to WORK_DIR/corpus, which persists between runs, findings to
# WORK_DIR/findings; the seed corpus in the source tree is only read.
set -euo pipefail
fuzzer=$1 name=$2
# Absolute: a target may change its working directory (the reply fuzzer does).
mkdir -p "$3/corpus" "$3/findings"
work=$(cd "$3" && pwd)
shift 3
here=$(cd "$(dirname "$0")" && pwd)
exec "$fuzzer" -dict="$here/$name.dict" -artifact_prefix="$work/findings/" -print_final_stats=1 "$@" \
  "$work/corpus" "$here/corpus/$name"
