#!/usr/bin/env bash
# Runs the fuzz harnesses of a build side by side for a bounded time and fails when any of them
# found a crash, a leak, a timeout or an out-of-memory input.
#   fuzz/run.sh BUILD_DIR SECONDS [NAME...]    (names: designer_data progress_file
#                                              key_value_store script submission replay stored_entry;
#                                              default all)
# Each harness starts from its seeds in fuzz/corpus/NAME, with the tokens of fuzz/dict/NAME.dict,
# and keeps what it finds in BUILD_DIR/corpus/NAME (so later runs go on from there). A failing input is saved as
# fuzz/crashes/NAME-crash-... (or -leak-, -timeout-, -oom-); rerun it with
#   UPSHOT_ASSETS=assets BUILD_DIR/fuzz/fuzz_NAME fuzz/crashes/FILE
set -uo pipefail

build=${1:?usage: fuzz/run.sh BUILD_DIR SECONDS [NAME...]}
seconds=${2:?usage: fuzz/run.sh BUILD_DIR SECONDS [NAME...]}
shift 2
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(designer_data progress_file key_value_store script submission replay stored_entry)
here=$(cd "$(dirname "$0")" && pwd)
# The harnesses are built away from the game's own folder, so they are told where its data is.
export UPSHOT_ASSETS="$here/../assets"
mkdir -p "$here/crashes" "$build/fuzz-logs"

pids=()
for name in "${names[@]}"; do
  binary="$build/fuzz/fuzz_$name"
  [ -x "$binary" ] || { echo "fuzz: no harness $binary (run \`make fuzz\`)" >&2; exit 2; }
  mkdir -p "$build/corpus/$name"
  dict=()
  [ -f "$here/dict/$name.dict" ] && dict=(-dict="$here/dict/$name.dict")
  # -timeout: one input taking this long is a hang; the harnesses bound their own work far
  # below it even under the sanitizers.
  "$binary" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$here/crashes/$name-" "$build/corpus/$name" "$here/corpus/$name" \
    >"$build/fuzz-logs/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  log="$build/fuzz-logs/$name.log"
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    corpus=$(grep -o 'corp: [0-9]*/[0-9a-zA-Z]*' "$log" | tail -1)
    echo "fuzz: $name: ${runs:-?} runs (${rate:-?}/s), $cov, $corpus, no crash"
  else
    failed=1
    echo "fuzz: $name FAILED; the end of $log:" >&2
    tail -n 60 "$log" >&2
    grep -h 'Test unit written to' "$log" | sed "s|^|fuzz: $name: |" >&2
  fi
done
exit $failed
