# Sourced by the scripts that run things on a busy machine:
#   busy_machine NAME LOOPS
# makes a scratch folder, $work, and starts LOOPS CPU-bound loops beside;
# both are gone when the script exits.
busy_machine() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/skyloom-$1.XXXXXX")
  busy_loops=()
  trap 'for pid in "${busy_loops[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$work"' EXIT
  local i
  for ((i = 0; i < $2; i++)); do
    sh -c 'while :; do :; done' &
    busy_loops+=($!)
  done
}
