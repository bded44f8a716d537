#!/usr/bin/env bash
# dist/quillmere is one executable that needs no shared SQLite or RE2 library, directly or
# through another library, and loads everything else it needs; it is stripped and searches no
# folder of its own for libraries.
source "$(dirname "$0")/lib.sh"

[ -x "$program" ] || fail "$program is not an executable file"
libraries=$(ldd "$program") || fail "ldd cannot list the libraries of $program"
! grep -i sqlite <<<"$libraries" || fail "the program depends on a shared SQLite library"
! grep -i 'libre2' <<<"$libraries" || fail "the program depends on a shared RE2 library"
! grep 'not found' <<<"$libraries" || fail "libraries the program needs are missing"
# grep reads to the end, so that strings is not cut off by a closed pipe.
strings "$program" | grep 'SQLite format 3' >/dev/null || fail "the SQLite engine is not linked in"
! readelf -d "$program" | grep -E 'RUNPATH|RPATH' ||
    fail "the program names its own library search path"
strip --strip-all -o "$work/stripped" "$program"
cmp -s "$program" "$work/stripped" || fail "strip --strip-all still finds something to remove"
echo "PASS: $(wc -l <<<"$libraries") shared libraries, none of them SQLite; stripped, no RUNPATH"
