#!/usr/bin/env bash
# The record-file codec beside md5sum on the same 100,000-record file (about 15 MB): the time of
# reading the file into its RecordSet and of writing those rows back, each as a ratio to the
# time md5sum takes over the file (targets: at most 2 times), and the peak heap of one read
# beside the size of the RecordSet it yields (target: at most 3 times). RUNS sets how many runs
# each side gets (default 7); the best run of each counts, the codec's first run is shown too.
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=build/bench/bench/bench_record_file
if [ ! -x "$exe" ]; then
    echo "not built: cmake --preset bench && cmake --build --preset bench" >&2
    exit 1
fi
runs=${RUNS:-7}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file=$dir/records.dat
"$exe" --write-sample "$file" 100000

# md5sum as a process, the way it is used; the clock covers its start-up too.
best_md5=
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    md5sum "$file" >/dev/null
    end=$(date +%s%N)
    t=$(( end - start ))
    if [ -z "$best_md5" ] || [ "$t" -lt "$best_md5" ]; then best_md5=$t; fi
done

read -r first_read best_read first_write best_write peak_mb records_mb < <("$exe" --time "$file" "$runs")

awk -v size="$(stat -c %s "$file")" -v md5="$best_md5" -v fr="$first_read" -v br="$best_read" \
    -v fw="$first_write" -v bw="$best_write" -v peak="$peak_mb" -v rec="$records_mb" 'BEGIN {
    md5 /= 1e6
    verdict = "met"
    printf "100,000 records, %.1f MB file; best of the runs unless marked\n", size / 1e6
    printf "  md5sum                 %7.1f ms\n", md5
    printf "  decode (read_file)     %7.1f ms  %.2fx md5sum (target <= 2x) %s\n", br, br / md5,
           (br / md5 <= 2 ? "met" : "MISSED")
    printf "    first run            %7.1f ms  %.2fx\n", fr, fr / md5
    printf "  encode (write_file)    %7.1f ms  %.2fx md5sum (target <= 2x) %s\n", bw, bw / md5,
           (bw / md5 <= 2 ? "met" : "MISSED")
    printf "    first run            %7.1f ms  %.2fx\n", fw, fw / md5
    printf "  peak heap of a read    %7.1f MB  %.2fx the RecordSet of %.1f MB (target <= 3x) %s\n",
           peak, peak / rec, rec, (peak / rec <= 3 ? "met" : "MISSED")
}'
