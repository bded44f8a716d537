#!/usr/bin/env bash
# The import page against its yardsticks, with the runs interleaved so that a busy disk weighs
# on both sides alike: Save All of 10,000 records beside the sqlite3 shell doing the same inserts
# one transaction each (at most 1.2 times), and the preview of 100,000 records beside the
# codec's own read of that file (at most 2 times). REPS sets the repetitions (default 3).
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=build/bench/bench/bench_import
if [ ! -x "$exe" ]; then
    echo "not built: cmake --preset bench && cmake --build --preset bench" >&2
    exit 1
fi
json=$(mktemp)
trap 'rm -f "$json"' EXIT
"$exe" --benchmark_repetitions="${REPS:-3}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$json" --benchmark_out_format=json 2> >(grep -v propagateSizeHints >&2)

median() {
    jq -r --arg name "$1" '.benchmarks[]
        | select(.aggregate_name == "median" and (.run_name | startswith($name + "/")))
        | .real_time' "$json"
}
compare() {
    local what=$1 ours=$2 yardstick=$3 target=$4
    local a b
    a=$(median "$ours")
    b=$(median "$yardstick")
    awk -v w="$what" -v a="$a" -v b="$b" -v t="$target" 'BEGIN {
        r = a / b
        printf "%s: %.0f ms vs %.0f ms = %.2fx (target <= %.1fx) %s\n", w, a, b, r, t,
               (r <= t ? "met" : "MISSED")
    }'
}
compare "Save All, 10,000 records vs sqlite3 shell" BM_SaveAll BM_SqliteShell 1.2
compare "Preview, 100,000 records vs codec read" BM_Preview BM_CodecRead 2.0
