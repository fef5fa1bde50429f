#!/usr/bin/env bash
# What a frame of the plug-in costs: builds skyloom-bench in the Linux preset
# and prints one table (instructions under callgrind, allocator and lock
# calls, time per pass against an empty script, and pass times while eight
# fetches are held open). Arguments go to skyloom-bench in place of --report.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target skyloom-bench
if [ $# -eq 0 ]; then set -- --report; fi
exec build/linux/bin/skyloom-bench "$@"
