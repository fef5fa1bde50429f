#!/usr/bin/env bash
# Fails when a C++ file of the repository does not match .clang-format, and
# names the files; `clang-format -i FILE` puts one right.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${files[@]}" 2>/tmp/skyloom-format.$$; then
  named=$(grep -oE '^[^ :]+:[0-9]+:[0-9]+: (warning|error)' /tmp/skyloom-format.$$ | cut -d: -f1 | sort -u)
  # A failure that names no file (one git lists but the disk lacks) is shown as clang-format said it.
  if [ -n "$named" ]; then sed 's/^/not formatted: /' <<<"$named"; else cat /tmp/skyloom-format.$$; fi
  rm -f /tmp/skyloom-format.$$
  exit 1
fi
rm -f /tmp/skyloom-format.$$
echo "every C++ file matches .clang-format"
