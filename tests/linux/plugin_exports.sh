#!/usr/bin/env bash
# plugin_exports.sh LIBRARY...: each plug-in library exports its entry,
# DllMain, and nothing else, as the Windows build exports nothing a game or
# a test could reach into. Prints what else a library exports and fails.
set -euo pipefail
status=0
for library in "$@"; do
  exports=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
  if [ "$exports" != "DllMain" ]; then
    echo "$library exports more than DllMain:"
    echo "$exports"
    status=1
  fi
done
[ $status -eq 0 ] && echo "each of the $# plug-in libraries exports DllMain alone"
exit $status
