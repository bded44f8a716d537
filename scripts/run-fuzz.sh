#!/usr/bin/env bash
# Runs the record-file fuzz targets of build/fuzz one after another for the given number of
# seconds in all (default 60), split evenly between them: record_file_fuzz (decode and
# re-encode), record_file_read_fuzz (read through a file) and record_file_diff_fuzz (the reader
# beside a literal reading of the format).
# Builds nothing: `make fuzz` configures and builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build/fuzz/fuzz
# target, its corpus folder and the prefix of its findings in artifacts/
targets=(
    "record_file_fuzz corpus"
    "record_file_read_fuzz corpus-read read-"
    "record_file_diff_fuzz corpus-diff diff-"
)
for entry in "${targets[@]}"; do
    read -r target _ <<<"$entry"
    if [ ! -x "$dir/$target" ] || [ ! -d "$dir/seeds" ]; then
        echo "run-fuzz.sh: $dir/$target or its seeds are missing; run 'make fuzz' first" >&2
        exit 1
    fi
done
each=$((seconds / ${#targets[@]}))
[ "$each" -ge 1 ] || each=1
# New inputs go to a corpus folder per target, which persists between runs; findings go to
# artifacts/.
mkdir -p "$dir/artifacts"
for entry in "${targets[@]}"; do
    read -r target corpus prefix <<<"$entry"
    mkdir -p "$dir/$corpus"
    echo "== $target: $each s"
    "$dir/$target" -max_total_time="$each" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -dict=fuzz/record_file.dict -artifact_prefix="$dir/artifacts/${prefix:-}" \
        "$dir/$corpus" "$dir/seeds"
done
