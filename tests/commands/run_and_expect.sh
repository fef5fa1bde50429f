#!/usr/bin/env bash
# run_and_expect.sh REGEX COMMAND [ARGS...]: runs the command from the
# repository's top, and passes when it exits with status 0 (or
# $EXPECTED_STATUS) and its output (stdout and stderr) matches the extended
# regular expression REGEX.
set -uo pipefail
expected=$1
expected_status=${EXPECTED_STATUS:-0}
shift
cd "$(dirname "$0")/../.."
output=$("$@" 2>&1)
status=$?
if [ $status -ne "$expected_status" ] || ! grep -qE "$expected" <<<"$output"; then
  printf '%s\n--- %s: exit status %s; expected output matching: %s\n' "$output" "$*" "$status" "$expected"
  exit 1
fi
