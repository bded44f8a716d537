#!/usr/bin/env bash
# dist/quillmere is one executable that needs no shared SQLite or RE2 library, directly or
# through another library, and loads everything else it needs; it is stripped and searches no
# folder of its own for libraries.
set -euo pipefail
program=${QM_PROGRAM:?}
[ -x "$program" ] || { echo "FAIL: $program is not an executable file"; exit 1; }
if ldd "$program" | grep -i sqlite; then
    echo "FAIL: the program depends on a shared SQLite library"
    exit 1
fi
if ldd "$program" | grep -i 'libre2'; then
    echo "FAIL: the program depends on a shared RE2 library"
    exit 1
fi
if ldd "$program" | grep 'not found'; then
    echo "FAIL: libraries the program needs are missing"
    exit 1
fi
strings "$program" | grep 'SQLite format 3' >/dev/null ||
    { echo "FAIL: the SQLite engine is not linked in"; exit 1; }
if readelf -d "$program" | grep -E 'RUNPATH|RPATH'; then
    echo "FAIL: the program names its own library search path"
    exit 1
fi
stripped=$(mktemp "${TMPDIR:-/tmp}/quillmere-stripped-XXXXXX")
trap 'rm -f "$stripped"' EXIT
strip --strip-all -o "$stripped" "$program"
cmp -s "$program" "$stripped" ||
    { echo "FAIL: strip --strip-all still finds something to remove"; exit 1; }
echo "PASS: $(ldd "$program" | wc -l) shared libraries, none of them SQLite; stripped, no RUNPATH"
