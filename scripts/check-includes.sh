#!/usr/bin/env bash
# Fails when the plug-in's code includes in a circle. A unit is a header and
# its source file (control/controller.h and .cpp are control/controller); a
# unit depends on each plug-in unit one of its files includes. A circle means
# no unit in it can be understood, or tested, without the others.
# Usage: scripts/check-includes.sh [FOLDER], the plug-in's folder by default.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-plugin}
pairs=$(
  cd "$folder"
  find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort | while read -r file; do
    unit=${file%.*}
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | while read -r included; do
      # Only the plug-in's own files: the platform's headers are not units here.
      [ -f "$included" ] || continue
      target=${included%.*}
      # Every unit is named once on its own, so a unit with no includes counts too.
      [ "$target" = "$unit" ] && continue
      echo "$unit $target"
    done
    echo "$unit $unit"
  done
)
if ! order=$(tsort <<<"$pairs" 2>/tmp/skyloom-includes.$$); then
  echo "the includes of $folder/ go round in a circle:"
  grep -v '^tsort: -: input contains a loop:$' /tmp/skyloom-includes.$$ | sed 's/^tsort: /  /'
  rm -f /tmp/skyloom-includes.$$
  exit 1
fi
rm -f /tmp/skyloom-includes.$$
echo "the includes of $folder/ go round in no circle ($(wc -l <<<"$order") units)"
