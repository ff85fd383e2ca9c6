#!/usr/bin/env bash
# Instruction counts of each case, ours against the floor, under callgrind:
# steady where wall-clock time on a shared machine is not. Counts only the
# benchmark's own function (the loop), for the same number of iterations.
set -euo pipefail
bench=${1:-build/bench/quiz_bench}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

instructions() {  # case iterations
  valgrind --tool=callgrind --callgrind-out-file="$out/$1" --toggle-collect="*::$1(*" \
    "$bench" --benchmark_filter="^$1(/|\$)" --iterations="$2" >/dev/null 2>&1
  awk '/^totals:/ {print $2}' "$out/$1"
}

printf '%-22s %16s %16s %10s\n' case ours floor ours/floor
for case in IntroScreen:20 QuestionScreen:60 ConfirmLastQuestion:4 WholeRun:2; do
  name=${case%%:*}
  n=${case##*:}
  ours=$(instructions "Ours_$name" "$n")
  floor=$(instructions "Floor_$name" "$n")
  awk -v n="$name" -v o="$ours" -v f="$floor" 'BEGIN { printf "%-22s %16s %16s %10.3f\n", n, o, f, o / f }'
done
