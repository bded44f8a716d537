#!/usr/bin/env bash
# A packager configures a plain Release build with no preset and no options. Such a build must
# not stop on a warning (a new compiler's false alarm under optimisation), while the presets
# that CI builds with, this test's own among them, still do.
set -euo pipefail
source_root=${QM_SOURCE_ROOT:?}
preset_build=${QM_BUILD_DIR:?}
fail() {
    echo "FAIL: $*"
    exit 1
}

plain=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-release-XXXXXX")
trap 'rm -rf "$plain"' EXIT
cmake -S "$source_root" -B "$plain" -DCMAKE_BUILD_TYPE=Release >"$plain.log" 2>&1 ||
    { cat "$plain.log"; rm -f "$plain.log"; fail "the plain Release build does not configure"; }
rm -f "$plain.log"

grep -qx 'QM_WERROR:BOOL=OFF' "$plain/CMakeCache.txt" ||
    fail "the plain Release build turns warnings into errors"
compiles=$(grep -c '"command"\|"arguments"' "$plain/compile_commands.json" || true)
[ "$compiles" -gt 0 ] || fail "the plain Release build compiles nothing"
! grep -q -- '-Werror' "$plain/compile_commands.json" ||
    fail "a compile command of the plain Release build has -Werror"

grep -qx 'QM_WERROR:BOOL=ON' "$preset_build/CMakeCache.txt" ||
    fail "the preset build at $preset_build does not turn warnings into errors"
grep -q -- '-Werror' "$preset_build/compile_commands.json" ||
    fail "no compile command of the preset build has -Werror"
echo "PASS: $compiles compile commands without -Werror in the plain Release build"
