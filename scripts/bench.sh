#!/usr/bin/env bash
# What a frame of the plug-in costs: builds skyloom-bench in the Linux preset
# and prints its report (instructions under callgrind, allocator and lock
# calls, time per pass against an empty script, and pass times while as many
# fetches as the plug-in keeps alive at once are held open). Arguments go to
# skyloom-bench in place of --report; --brief measures everything briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target skyloom-bench
if [ $# -eq 0 ]; then set -- --report; fi
exec build/linux/bin/skyloom-bench "$@"
