#!/usr/bin/env bash
# The record-file codec beside md5sum on the same files of 100,000 and 1,000,000 realistic rows.
# Each round runs md5sum, then one fresh process of the codec (its first decode of the file, a
# warm decode, an encode to memory and a synced write_file), then `quillmere-records dump`; the
# rounds are interleaved so that whatever else the machine does weighs on every side alike.
# Figures are medians over the rounds with their min and max; ratios are of medians.
# Targets: decode (first in a process, and warm) <= 2x md5sum, encode to memory <= 1.2x,
# dump <= 4x. The decode's peak resident memory is shown beside the file's size.
# RUNS sets the rounds (default 9); SIZES the row counts (default "100000 1000000").
set -euo pipefail
cd "$(dirname "$0")/../.."
exe=build/bench/bench/bench_record_file
tool=build/bench/tools/quillmere-records
for f in "$exe" "$tool"; do
    if [ ! -x "$f" ]; then
        echo "not built: $f (cmake --preset bench && cmake --build --preset bench)" >&2
        exit 1
    fi
done
runs=${RUNS:-9}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Milliseconds a command takes as a process, its start-up included.
time_ms() {
    local start end
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", (b - a) * 1000 }'
}

# "median min max" of the numbers given.
stats() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%s %s %s", m, v[1], v[NR] }'
}

# The value of key=... in a line of key=value pairs.
field() {
    tr ' ' '\n' <<<"$2" | sed -n "s/^$1=//p"
}

echo "disk of the files: $(findmnt -no SOURCE,FSTYPE -T "$dir" | tr -s ' '), rotational" \
    "$(cat "/sys/block/$(basename "$(findmnt -no SOURCE -T "$dir")" | sed 's/[0-9]*$//')/queue/rotational" 2>/dev/null || echo '?')"
for count in ${SIZES:-100000 1000000}; do
    file=$dir/records-$count.dat
    "$exe" --write-sample "$file" "$count"
    md5=() first=() warm=() encode=() write=() dump=() peak=()
    for _ in $(seq "$runs"); do
        md5+=("$(time_ms md5sum "$file")")
        line=$("$exe" --round "$file")
        first+=("$(field decode_first "$line")")
        warm+=("$(field decode_warm "$line")")
        encode+=("$(field encode "$line")")
        write+=("$(field write "$line")")
        peak+=("$(field peak_kb "$line")")
        dump+=("$(time_ms "$tool" dump "$file")")
    done
    awk -v count="$count" -v size="$(stat -c %s "$file")" -v runs="$runs" \
        -v md5="$(stats "${md5[@]}")" -v first="$(stats "${first[@]}")" \
        -v warm="$(stats "${warm[@]}")" -v enc="$(stats "${encode[@]}")" \
        -v wr="$(stats "${write[@]}")" -v dump="$(stats "${dump[@]}")" \
        -v peak="$(stats "${peak[@]}")" 'BEGIN {
        split(md5, m, " ")
        printf "%d records, %.1f MB file, %d interleaved rounds; median [min .. max]\n",
               count, size / 1e6, runs
        printf "  %-28s %8.1f ms [%.1f .. %.1f]\n", "md5sum", m[1], m[2], m[3]
        line("decode, first in a process", first, 2)
        line("decode, warm", warm, 2)
        line("encode to memory", enc, 1.2)
        line("write_file, synced", wr, 0)
        line("quillmere-records dump", dump, 4)
        split(peak, p, " ")
        printf "  %-28s %8.1f MB [%.1f .. %.1f]  %.2fx the file\n", "peak memory of the decode",
               p[1] / 1024, p[2] / 1024, p[3] / 1024, p[1] * 1024 / size
    }
    function line(what, s, target,    v, r) {
        split(s, v, " ")
        r = v[1] / m[1]
        printf "  %-28s %8.1f ms [%.1f .. %.1f]  %.2fx md5sum", what, v[1], v[2], v[3], r
        if (target > 0)
            printf " (target <= %gx) %s", target, (r <= target ? "met" : "MISSED")
        printf "\n"
    }'
    rm -f "$file"
done
