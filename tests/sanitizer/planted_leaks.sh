#!/usr/bin/env bash
# planted_leaks.sh PROGRAM LIBRARY: the leak checker, with the options every
# ASan program of the build carries, reports exactly the two planted leaks.
set -uo pipefail
output=$(ASAN_OPTIONS=help=1 "$1" "$2" 2>&1)
status=$?
fail() {
  printf '%s\n--- planted_leaks: %s (exit status %s)\n' "$output" "$1" "$status"
  exit 1
}
grep -qF 'Intercept __tls_get_addr. (Current Value: false)' <<<"$output" ||
  fail "the program does not run with the __tls_get_addr interceptor off"
[ "$status" -ne 0 ] || fail "a failing exit status was expected"
grep -qF 'Direct leak of 4001 byte(s)' <<<"$output" || fail "the block known only to an ended thread's TLS was not reported"
grep -qF 'Direct leak of 4002 byte(s)' <<<"$output" || fail "the block known to nothing was not reported"
grep -qF 'SUMMARY: AddressSanitizer: 8003 byte(s) leaked in 2 allocation(s).' <<<"$output" ||
  fail "more than the two planted leaks were reported"
echo "planted_leaks: both planted leaks reported, and nothing else"
