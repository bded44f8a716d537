#!/usr/bin/env bash
# Runs every benchmark of the bench preset, then every comparison script in scripts/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
for exe in build/bench/bench/bench_*; do
    [ -f "$exe" ] && [ -x "$exe" ] || continue
    echo "== $exe"
    "$exe"
done
for script in scripts/bench/*.sh; do
    [ -x "$script" ] || continue
    echo "== $script"
    "$script"
done
