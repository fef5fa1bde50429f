#!/usr/bin/env bash
# run_and_expect.sh REGEX COMMAND [ARGS...]: runs the command from the
# repository's top, and passes when it exits with status 0 (or
# $EXPECTED_STATUS) and its output (stdout and stderr) matches the extended
# regular expression REGEX, and each line of $ALSO_EXPECTED, if set, too.
set -uo pipefail
expected=$1
expected_status=${EXPECTED_STATUS:-0}
shift
cd "$(dirname "$0")/../.."
output=$("$@" 2>&1)
status=$?
missing=
while IFS= read -r pattern; do
  if [ -n "$pattern" ] && ! grep -qE "$pattern" <<<"$output"; then missing=$pattern; fi
done <<<"$expected"$'\n'"${ALSO_EXPECTED:-}"
if [ $status -ne "$expected_status" ] || [ -n "$missing" ]; then
  printf '%s\n--- %s: exit status %s; expected output matching: %s\n' "$output" "$*" "$status" "${missing:-$expected}"
  exit 1
fi
