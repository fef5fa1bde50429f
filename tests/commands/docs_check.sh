#!/usr/bin/env bash
# scripts/check-docs.sh passes the repository's docs with the built programs,
# and fails on a copy of them with one stale item planted at a time, naming it.
# Usage: docs_check.sh SKYLOOM_SIM SKYLOOM_CHECK
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
check="$top/scripts/check-docs.sh"
sim=$1 checker=$2
"$check" --sim "$sim" --check "$checker" || { echo "the docs have drifted (above)"; exit 1; }

planted=$(mktemp -d)
trap 'rm -rf "$planted"' EXIT
copy="$planted/root"
# The docs the check reads are copies to plant in; the rest of the repository
# is linked, for the paths they name to resolve.
fresh() {
  rm -rf "$copy"
  mkdir "$copy"
  for entry in "$top"/* "$top"/.[!.]*; do
    [ -e "$entry" ] || continue
    case ${entry##*/} in
      ARCHITECTURE.md | README.md | docs | dist | build | .git) ;;
      *) ln -s "$entry" "$copy/" ;;
    esac
  done
  cp -r "$top/ARCHITECTURE.md" "$top/README.md" "$top/docs" "$top/dist" "$copy/"
}
map_row() {
  sed -i "/^## Where to change what/,/^## /{/^|---/a | planted | $1 |
}" "$copy/ARCHITECTURE.md"
}
# A skyloom-sim whose --help has one option more than README.md names.
mkdir "$planted/bin"
printf '#!/bin/sh\n"%s" --help\necho "  --no-such-option         planted"\n' "$sim" >"$planted/bin/skyloom-sim"
chmod +x "$planted/bin/skyloom-sim"

# what is planted | what the report must name
cases=(
  "map-path|plugin/control/no_such_file.h"
  "map-stem|weatherservice/no_such_server.*"
  "map-name|no_such_unit.cpp"
  "link|no-such-page.md"
  "option|--no-such-option"
  "figure|56 instructions"
  "wrapped-figure|3 allocator calls"
  "time|12 ns"
)
for row in "${cases[@]}"; do
  kind=${row%%|*} named=${row#*|}
  fresh
  program=$sim
  case $kind in
    map-path | map-stem | map-name) map_row "\`$named\`" ;;
    link) printf '\nSee [the page](%s#anchor).\n' "$named" >>"$copy/docs/tests.md" ;;
    option) program="$planted/bin/skyloom-sim" ;;
    figure) printf '\nThe idle pass costs %s.\n' "$named" >>"$copy/docs/bench.md" ;;
    # Wrapped over two lines, as prose is.
    wrapped-figure) printf '\nA pass makes 3\nallocator calls.\n' >>"$copy/dist/README.txt" ;;
    time) printf '\nIt takes %s a pass.\n' "$named" >>"$copy/README.md" ;;
  esac
  if output=$("$check" --sim "$program" --check "$checker" "$copy"); then
    echo "a planted $kind went unseen: $output"
    exit 1
  fi
  grep -qF -- "$named" <<<"$output" || { echo "the report of a planted $kind leaves out $named: $output"; exit 1; }
done
# The copy with nothing planted passes.
fresh
"$check" --sim "$sim" --check "$checker" "$copy" >/dev/null || { echo "the docs' clean copy was refused"; exit 1; }
echo "the docs check finds each planted stale item and passes without them"
