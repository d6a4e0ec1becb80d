#!/usr/bin/env bash
# The game's step as the page runs it, without a browser: the headless game built by the browser
# build's compiler with the page's flags (the `upshot_node` target), played by the built-in player
# under node, taken in turn for each build folder given and repeated. Prints, per build, the
# median and range of the autoplay report's meanCpuMicrosPerFrame (the game's whole step a
# frame: rules, animations, debris physics, the built-in player's own search; no drawing) and
# checks that every build played the same game (the report without its timing).
#
#   bench/WebStepBench.sh [-n RUNS] [-t TURNS] [-z HZ] [-s SEED] BUILD_WEB [BUILD_WEB...]
#
# Each build plays with the designer data of its own source tree (the `assets` its build folder
# links to, else this tree's): an older build may not know a newer file's fields.
#
# Defaults: 7 runs, seed 1, 20 turns at 20 steps a second (the page's longest step: a phone
# that draws late steps by 1/20 s, three physics steps a frame). Build the target first, then
# time it on quiet processors:
#   cmake --build build-web --target upshot_node
#   taskset -c 11-14 bench/WebStepBench.sh build-web OTHER/build-web
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=7 turns=20 hz=20 seed=1
while getopts n:t:z:s: opt; do
  case $opt in
    n) runs=$OPTARG;; t) turns=$OPTARG;; z) hz=$OPTARG;; s) seed=$OPTARG;;
    *) exit 2;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: bench/WebStepBench.sh [-n RUNS] [-t TURNS] [-z HZ] [-s SEED] BUILD_WEB..." >&2; exit 2; }
# Nothing is built here: a build would hold the measuring processors (and their lock) meanwhile.
for build in "$@"; do
  [ -f "$build/node/upshot_node.js" ] ||
    { echo "$build/node/upshot_node.js not found: cmake --build $build --target upshot_node" >&2; exit 1; }
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
# node 20 would fetch the wasm by URL (emscripten's loader prefers fetch when it exists);
# the tail calls of the game's routines are still behind a flag there.
node_flags=(--no-experimental-fetch --experimental-wasm-return-call)
for ((run = 0; run < runs; ++run)); do
  i=0
  for build in "$@"; do
    save=$work/save-$run-$i; mkdir -p "$save"
    assets=$root/assets
    [ -f "$build/assets/scenes/game.json" ] && assets=$(cd "$build/assets" && pwd -P)
    node "${node_flags[@]}" "$build/node/upshot_node.js" --headless --seed "$seed" --save-dir "$save" \
      --autoplay "$turns" --hz "$hz" --assets "$assets" 2>/dev/null | tail -1 >> "$work/report-$i"
    i=$((i + 1))
  done
done
i=0
for build in "$@"; do
  game=$(sed 's/,"meanCpuMicrosPerFrame":[0-9.]*//' "$work/report-$i" | sort -u)
  [ "$(echo "$game" | wc -l)" = 1 ] || { echo "$build: the runs played different games" >&2; exit 1; }
  [ "$i" = 0 ] && first=$game
  [ "$game" = "$first" ] || { echo "$build played another game than $1:" >&2; echo "$game" >&2; exit 1; }
  sed -n 's/.*"meanCpuMicrosPerFrame":\([0-9.]*\).*/\1/p' "$work/report-$i" | sort -n |
    awk -v b="$build" '{ v[NR] = $1 } END {
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%-40s step %8.1f us a frame (median of %d; %.1f - %.1f)\n", b, m, NR, v[1], v[NR] }'
  i=$((i + 1))
done
echo "game: $first"
