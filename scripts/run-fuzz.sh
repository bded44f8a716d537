#!/usr/bin/env bash
# Runs each record-file fuzz target of build/fuzz for the given number of seconds (default 60):
# record_file_fuzz (decode and re-encode), then record_file_read_fuzz (read through a file).
# Builds nothing: `make fuzz` configures and builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build/fuzz/fuzz
for target in record_file_fuzz record_file_read_fuzz; do
    if [ ! -x "$dir/$target" ] || [ ! -d "$dir/seeds" ]; then
        echo "run-fuzz.sh: $dir/$target or its seeds are missing; run 'make fuzz' first" >&2
        exit 1
    fi
done
# New inputs go to a corpus folder per target, which persists between runs; findings go to
# artifacts/.
mkdir -p "$dir/corpus" "$dir/corpus-read" "$dir/artifacts"
"$dir/record_file_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict=fuzz/record_file.dict -artifact_prefix="$dir/artifacts/" \
    "$dir/corpus" "$dir/seeds"
"$dir/record_file_read_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict=fuzz/record_file.dict -artifact_prefix="$dir/artifacts/read-" \
    "$dir/corpus-read" "$dir/seeds"
