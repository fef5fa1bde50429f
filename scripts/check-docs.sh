#!/usr/bin/env bash
# Fails when the docs have drifted from the code, naming each stale item on a
# line of its own:
#  - a file the map in ARCHITECTURE.md ("Where to change what") names, or a
#    file a link in ARCHITECTURE.md, README.md or docs/*.md points to, that
#    does not exist;
#  - with --sim and --check, an option skyloom-sim or skyloom-check prints in
#    its --help that README.md does not name;
#  - a figure of the bench's quoted in the docs (instructions, allocator or
#    lock calls, or a time a pass or a frame): the bench prints what a pass
#    costs on the machine it runs on, and a copied figure goes stale unseen.
# Usage: scripts/check-docs.sh [--sim PATH --check PATH] [ROOT]
#   ROOT is the repository by default. The programs are optional because the
#   test command runs this before anything is built.
set -euo pipefail
usage() {
  echo "usage: scripts/check-docs.sh [--sim PATH --check PATH] [ROOT]" >&2
  exit 2
}
sim='' checker=''
while [ $# -gt 0 ]; do
  case $1 in
    --sim) [ $# -ge 2 ] || usage; sim=$2; shift 2 ;;
    --check) [ $# -ge 2 ] || usage; checker=$2; shift 2 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -le 1 ] || usage
# Both programs or neither: half a check would pass unseen.
if { [ -n "$sim" ] || [ -n "$checker" ]; } && { [ -z "$sim" ] || [ -z "$checker" ]; }; then
  usage
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
[ -d "$root" ] || { echo "no folder $root" >&2; exit 2; }

stale=()
docs=()
for doc in ARCHITECTURE.md README.md; do
  if [ -f "$root/$doc" ]; then docs+=("$doc"); else stale+=("$doc is missing"); fi
done
for doc in "$root"/docs/*.md; do
  [ -f "$doc" ] && docs+=("docs/${doc##*/}")
done

# 1. Every file the map names exists.
# Every file of the repository by name, for the map's bare names (controller.cpp).
names=$(cd "$root" && find -L . \( -path ./build -o -path ./.git \) -prune -o -type f -print | sed 's|.*/||' | sort -u)
if [ -f "$root/ARCHITECTURE.md" ]; then
  map=$(awk '/^## Where to change what[[:space:]]*$/ { inside = 1; next }
             inside && /^## / { exit }
             inside' "$root/ARCHITECTURE.md")
  if [ -z "$map" ]; then
    stale+=("ARCHITECTURE.md has no \"## Where to change what\" map")
  fi
  while IFS= read -r token; do
    [ -n "$token" ] || continue
    if [[ $token == */* ]]; then
      [[ $token =~ ^[A-Za-z0-9_.-]+(/[A-Za-z0-9_.*-]+)*/?$ ]] || continue
      # A trailing .* (weatherservice/loopback_server.*) means some file with that stem.
      if [[ $token == *'*'* ]]; then
        compgen -G "$root/$token" >/dev/null || stale+=("ARCHITECTURE.md, the map: \`$token\` matches no file")
      else
        [ -e "$root/$token" ] || stale+=("ARCHITECTURE.md, the map: \`$token\` does not exist")
      fi
    elif [[ $token =~ ^[A-Za-z0-9_.-]+\.(h|cpp|md|txt|xml|sh|json|in)$ ]]; then
      grep -qxF -- "$token" <<<"$names" || stale+=("ARCHITECTURE.md, the map: no file \`$token\` in the repository")
    fi
  done < <(grep -o '`[^`]*`' <<<"$map" | sed 's/^`//; s/`$//' | sort -u)
fi
# Every relative link's file, in the docs a reader follows from one to another.
for doc in "${docs[@]}"; do
  folder=$(dirname "$doc")
  # Code (fenced blocks and `spans`) holds brackets that are not links.
  while IFS=: read -r line target; do
    case $target in
      '' | *://* | mailto:*) continue ;;
    esac
    [ -e "$root/$folder/$target" ] || stale+=("$doc:$line: the link to $target leads nowhere")
  done < <(awk '/^[[:space:]]*```/ { fenced = !fenced; next }
                !fenced {
                  text = $0
                  gsub(/`[^`]*`/, "", text)
                  while (match(text, /\]\([^)#[:space:]]*/)) {
                    print FNR ":" substr(text, RSTART + 2, RLENGTH - 2)
                    text = substr(text, RSTART + RLENGTH)
                  }
                }' "$root/$doc")
done

# 2. Every option the programs print in --help is in README.md.
if [ -n "$sim" ] && [ -f "$root/README.md" ]; then
  for program in "$sim" "$checker"; do
    name=${program##*/}
    if ! help=$("$program" --help 2>&1); then
      stale+=("$name --help failed: $help")
      continue
    fi
    while IFS= read -r option; do
      grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)" "$root/README.md" ||
        stale+=("README.md does not name $name's $option")
    done < <(grep -oE -- '--[A-Za-z0-9][A-Za-z0-9-]*' <<<"$help" | sort -u)
  done
fi

# 3. No figure of the bench's is quoted. Wine's timings in the docs (a fetch's
# milliseconds, a read's seconds) are measurements of Wine, and pass.
quoted=("${docs[@]}")
for file in dist/README.txt dist/Skyloom.xml; do
  [ -f "$root/$file" ] && quoted+=("$file")
done
for doc in "${quoted[@]}"; do
  # Each line is read with the next, so a figure wrapped over two lines is
  # seen too; it is named at the line it starts on.
  while IFS= read -r found; do
    stale+=("$found")
  done < <(awk -v doc="$doc" '
    {
      lines[NR] = tolower($0)
      # A no-break space is a space here.
      gsub(/\302\240/, " ", lines[NR])
    }
    END {
      figure = "(^|[^a-z0-9_.,])[0-9][0-9.,]*[ \t]*(" \
               "instructions?|allocator calls?|lock calls?|" \
               "(ns|µs|μs|nanoseconds?|microseconds?)([^a-z]|$)|" \
               "(ms|s|milliseconds?|seconds?)[ \t]+(a|an|per|each|every)[ \t]+" \
               "((idle|busy|single|whole)[ \t]+)?(pass|frame))"
      for (i = 1; i <= NR; i++) {
        text = lines[i] " " lines[i + 1]
        start = 0
        while (match(text, figure)) {
          first = RSTART; size = RLENGTH
          if (start + first > length(lines[i])) break
          found = substr(text, first, size)
          sub(/^[^0-9]/, "", found)
          sub(/[^a-z]$/, "", found)
          gsub(/[ \t]+/, " ", found)
          print doc ":" i ": quotes the bench figure \"" found "\"; the bench prints it (scripts/bench.sh)"
          start += first + size - 1
          text = substr(text, first + size)
        }
      }
    }' "$root/$doc")
done

if [ ${#stale[@]} -gt 0 ]; then
  printf '%s\n' "${stale[@]}"
  exit 1
fi
options=
[ -z "$sim" ] || options=", name every option of ${sim##*/} and ${checker##*/}"
echo "the docs name no missing file$options and quote no bench figure"
