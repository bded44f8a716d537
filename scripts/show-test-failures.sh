#!/usr/bin/env bash
# Prints, after a ctest run that failed, what each failed test said about its failure: the lines
# that name a failed check and where it stands, then the end of the test's output. ctest prints
# a failing test's output when it ends, which in a parallel run lies far above the summary; this
# puts it below, where a log read from its end shows it.
# Usage: show-test-failures.sh BUILD_DIR
set -u
dir=${1:?usage: show-test-failures.sh BUILD_DIR}
failed=$dir/Testing/Temporary/LastTestsFailed.log
log=$dir/Testing/Temporary/LastTest.log
[ -f "$failed" ] && [ -f "$log" ] || exit 0
while IFS= read -r line; do
    name=${line#*:}
    section=$(awk -v name="$name" '
        $0 ~ "^[0-9]+/[0-9]+ Test: " && substr($0, index($0, ": ") + 2) == name { inside = 1; next }
        inside && /^Output:$/ { getline; output = 1; next }
        output && /^<end of output>/ { exit }
        output { print }' "$log")
    echo "==== what $name said"
    grep -E 'FAIL|Loc:|Actual|Expected|QWARN|QFATAL|ERROR|error:|Timeout|Segmentation|Abort' \
        <<<"$section" | head -n 60
    echo "---- the end of its output"
    tail -n 30 <<<"$section"
done <"$failed"
