#!/usr/bin/env bash
# The import page against its yardsticks: Save All of 10,000 records beside the sqlite3 shell
# doing the same inserts one transaction each (target: at most 1.2 times), and the preview of
# 100,000 records beside the codec's own read of that file (target: at most 1.2 times), each as
# the median of REPS runs (default 9) in random interleaved order, with min and max. Then the
# resident memory a preview adds, in a fresh process each, for files of 100,000 and 1,000,000
# records beside the file's size. The disk under the files is stated first; BENCH_DIR chooses
# the folder (default: the temporary folder).
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=build/bench/bench/bench_import
if [ ! -x "$exe" ]; then
    echo "not built: cmake --preset bench && cmake --build --preset bench" >&2
    exit 1
fi
folder=${BENCH_DIR:-${TMPDIR:-/tmp}}
export TMPDIR=$folder
device=$(findmnt -no SOURCE -T "$folder")
rotational=$(cat "/sys/block/$(basename "$device" | sed 's/[0-9]*$//')/queue/rotational" \
    2>/dev/null || echo '?')
echo "disk of the files: $folder on $device ($(findmnt -no FSTYPE -T "$folder")), rotational $rotational"

json=$(mktemp)
work=$(mktemp -d)
trap 'rm -f "$json"; rm -rf "$work"' EXIT
"$exe" --benchmark_repetitions="${REPS:-9}" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null \
    2> >(grep -v propagateSizeHints >&2)

# "median min max" of the single runs of one benchmark, in milliseconds.
runs_of() {
    jq -r --arg name "$1" '[.benchmarks[]
        | select(.run_type == "iteration" and (.run_name | startswith($name + "/")))
        | .real_time] | sort | "\(if length % 2 == 1 then .[(length - 1) / 2]
                                 else (.[length / 2 - 1] + .[length / 2]) / 2 end)
                             \(.[0]) \(.[-1]) \(length)"' "$json"
}
compare() {
    local what=$1 ours yardstick
    ours=$(runs_of "$2")
    yardstick=$(runs_of "$3")
    awk -v w="$what" -v a="$ours" -v b="$yardstick" -v t="$4" 'BEGIN {
        split(a, x, " "); split(b, y, " ")
        r = x[1] / y[1]
        printf "%s (%d runs each): %.0f ms [%.0f .. %.0f] vs %.0f ms [%.0f .. %.0f] = %.2fx" \
               " (target <= %.1fx) %s\n", w, x[4], x[1], x[2], x[3], y[1], y[2], y[3], r, t,
               (r <= t ? "met" : "MISSED")
    }'
}
compare "Save All, 10,000 records vs sqlite3 shell" BM_SaveAll BM_SqliteShell 1.2
compare "Preview, 100,000 records vs codec read" BM_Preview BM_CodecRead 1.2

for count in 100000 1000000; do
    file=$work/preview-$count.dat
    "$exe" --write-sample "$file" "$count"
    line=$("$exe" --preview-memory "$file" 2> >(grep -v propagateSizeHints >&2))
    kb=$(sed -n 's/.*preview_kb=\([0-9-]*\).*/\1/p' <<<"$line")
    awk -v n="$count" -v kb="$kb" -v size="$(stat -c %s "$file")" 'BEGIN {
        printf "Preview memory, %d records: %.1f MB added for a %.1f MB file = %.2fx the file\n",
               n, kb / 1024, size / 1e6, kb * 1024 / size
    }'
    rm -f "$file"
done
