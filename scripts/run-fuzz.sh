#!/usr/bin/env bash
# Runs the record-file fuzz target of build/fuzz for the given number of seconds (default 60).
# Builds nothing: `make fuzz` configures and builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build/fuzz/fuzz
exe=$dir/record_file_fuzz
if [ ! -x "$exe" ] || [ ! -d "$dir/seeds" ]; then
    echo "run-fuzz.sh: $exe or its seeds are missing; run 'make fuzz' first" >&2
    exit 1
fi
# New inputs go to corpus/, which persists between runs; findings go to artifacts/.
mkdir -p "$dir/corpus" "$dir/artifacts"
"$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict=fuzz/record_file.dict -artifact_prefix="$dir/artifacts/" "$dir/corpus" "$dir/seeds"
