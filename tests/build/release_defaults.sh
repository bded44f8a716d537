#!/usr/bin/env bash
# A packager configures a plain Release build with no preset and no options and builds all of
# it, the tests included. `make test` configures and builds that tree beside the dev build; this
# test finds it up to date (or brings it up to date) and checks how it was built. Such a build
# must not stop on a warning (a new compiler's false alarm under optimisation), while the
# presets that CI builds with, this test's own among them, still do.
set -euo pipefail
source_root=${QM_SOURCE_ROOT:?}
preset_build=${QM_BUILD_DIR:?}
plain=${QM_RELEASE_BUILD_DIR:?}
fail() {
    echo "FAIL: $*"
    exit 1
}

if [ ! -f "$plain/CMakeCache.txt" ]; then
    echo "SKIP: no plain Release build at $plain; \`make test\` configures and builds it"
    exit 77
fi
grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$source_root" "$plain/CMakeCache.txt" ||
    fail "the plain Release build at $plain is not of $source_root"
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$plain/CMakeCache.txt" ||
    fail "the build at $plain is not a Release build"
grep -qx 'QM_BUILD_TESTS:BOOL=ON' "$plain/CMakeCache.txt" ||
    fail "the plain Release build leaves the tests out"

# Nothing is left to build once `make test` has built it; a tree behind the sources catches up
# here, with the jobs CMAKE_BUILD_PARALLEL_LEVEL allows.
log="$TMPDIR/release-build.log"
cmake --build "$plain" >"$log" 2>&1 || {
    tail -n 60 "$log"
    fail "the plain Release build does not compile (cmake --build $plain)"
}

grep -qx 'QM_WERROR:BOOL=OFF' "$plain/CMakeCache.txt" ||
    fail "the plain Release build turns warnings into errors"
compiles=$(grep -c '"command"\|"arguments"' "$plain/compile_commands.json" || true)
[ "$compiles" -gt 0 ] || fail "the plain Release build compiles nothing"
! grep -q -- '-Werror' "$plain/compile_commands.json" ||
    fail "a compile command of the plain Release build has -Werror"
tests=$(ctest --test-dir "$plain" -N | sed -n 's/^Total Tests: //p')
[ "${tests:-0}" -gt 0 ] || fail "the plain Release build has no tests"

grep -qx 'QM_WERROR:BOOL=ON' "$preset_build/CMakeCache.txt" ||
    fail "the preset build at $preset_build does not turn warnings into errors"
grep -q -- '-Werror' "$preset_build/compile_commands.json" ||
    fail "no compile command of the preset build has -Werror"
echo "PASS: the plain Release build at $plain is built: $compiles compile commands without" \
    "-Werror, $tests tests"
