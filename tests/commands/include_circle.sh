#!/usr/bin/env bash
# scripts/check-includes.sh passes the plug-in's folder, and fails on a
# folder whose units include each other in a circle, naming them.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
check="$top/scripts/check-includes.sh"
"$check" >/dev/null || { echo "the plug-in's own includes go round in a circle"; exit 1; }
planted=$(mktemp -d)
trap 'rm -rf "$planted"' EXIT
mkdir -p "$planted/control" "$planted/host"
# controller -> feed -> script thread -> controller, through a source file.
printf '#include "control/feed.h"\n' >"$planted/control/controller.cpp"
printf '#pragma once\n' >"$planted/control/controller.h"
printf '#pragma once\n' >"$planted/control/feed.h"
printf '#include "host/script_thread.h"\n' >"$planted/control/feed.cpp"
printf '#pragma once\n' >"$planted/host/script_thread.h"
printf '#include "control/controller.h"\n' >"$planted/host/script_thread.cpp"
if output=$("$check" "$planted"); then
  echo "a planted circle went unseen: $output"
  exit 1
fi
for unit in control/controller control/feed host/script_thread; do
  grep -q "$unit" <<<"$output" || { echo "the circle's report leaves out $unit: $output"; exit 1; }
done
# With the circle broken, it passes.
printf '\n' >"$planted/host/script_thread.cpp"
"$check" "$planted" >/dev/null || { echo "a folder without a circle was refused"; exit 1; }
echo "the include check finds a planted circle and passes without it"
