#!/usr/bin/env bash
# `make test` N times in a row on a clean clone of this checkout's HEAD while a busy loop runs on
# every core, as on a laptop that is compiling something else. Prints each run's result and how
# many passed; ends with status 0 only when every run passed. The busy loops and the clone go
# when it ends, however it ends. JOBS in the environment is passed on to make (the Makefile's
# default is nproc). Uncommitted changes are not in the clone.
set -euo pipefail

usage() {
    echo "usage: $0 N    (N >= 1: how many times to run make test)" >&2
    exit 2
}
[ $# -eq 1 ] && [[ $1 =~ ^[1-9][0-9]*$ ]] || usage
runs=$1
source_root=$(git -C "$(dirname "$(readlink -f "$0")")/.." rev-parse --show-toplevel)
head=$(git -C "$source_root" rev-parse HEAD)

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-stress-XXXXXX")
loops=()
clean_up() {
    local pid
    for pid in "${loops[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${loops[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    chmod -R u+rwx "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

clone=$work/quillmere
git clone -q --no-checkout "$source_root" "$clone"
git -C "$clone" fetch -q "$source_root" "$head"
git -C "$clone" checkout -q --detach "$head"

cores=$(nproc)
for _ in $(seq "$cores"); do
    bash -c 'while :; do :; done' &
    loops+=($!)
done
echo "stress: $runs run(s) of make test on a clone of $head, $cores busy loops," \
    "JOBS=${JOBS:-nproc}; load: $(cut -d' ' -f1-3 /proc/loadavg)"

passed=0
for run in $(seq "$runs"); do
    log=$work/run-$run.log
    started=$(date +%s)
    status=0
    make -C "$clone" test ${JOBS:+JOBS="$JOBS"} >"$log" 2>&1 || status=$?
    took=$(($(date +%s) - started))
    summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
    if [ "$status" -eq 0 ]; then
        passed=$((passed + 1))
        echo "run $run/$runs: passed in ${took} s (${summary:-no ctest summary});" \
            "load: $(cut -d' ' -f1-3 /proc/loadavg)"
    else
        echo "run $run/$runs: FAILED, make test ended with status $status after ${took} s" \
            "(${summary:-no ctest summary}); load: $(cut -d' ' -f1-3 /proc/loadavg)"
        echo "--- the last lines of run $run's output:"
        tail -n 60 "$log"
        echo "---"
    fi
    # The slowest tests of the run, as ctest timed them.
    grep -E '^ *[0-9]+/[0-9]+ Test +#' "$log" | sed -E 's/.* Test +#[0-9]+: //' |
        awk '{print $(NF-1), $1}' | sort -rn | head -n 5 | sed 's/^/    slowest: /' || true
done
echo "stress: $passed of $runs runs passed"
[ "$passed" -eq "$runs" ]
