#!/usr/bin/env bash
# Runs the fuzzers side by side (the four bank readers', the exam file's, the
# server sitting journal's, the roster's)
# for SECONDS each (0: until stopped), starting from the seed corpus in fuzz/corpus. What they find new
# goes to a scratch folder, not the repository; a crash leaves its input in
# the fuzz build folder and fails the run. Add such an input to fuzz/corpus/
# once it is mended, so that every build checks it again.
set -euo pipefail
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fuzzers=(gift aiken json moodlexml exam_file server_journal roster)
pids=()
for format in "${fuzzers[@]}"; do
  mkdir -p "$scratch/$format"
  "$build/fuzz/${format}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/crash-$format-" \
    "$scratch/$format" "$root/fuzz/corpus/$format" >"$build/fuzz-$format.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!fuzzers[@]}"; do
  format=${fuzzers[$i]}
  if wait "${pids[$i]}"; then
    echo "$format: $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second(s)' "$build/fuzz-$format.log")"
  else
    echo "$format fuzzer FAILED; see $build/fuzz-$format.log" >&2
    tail -n 30 "$build/fuzz-$format.log" >&2
    status=1
  fi
done
exit $status
