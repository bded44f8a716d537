#!/usr/bin/env bash
# The GUI's floors run one way: a file of src/gui/<floor> includes headers of its own floor and
# of the floors below it, never of one above; the core includes no GUI header at all. The
# arguments are the floors from the bottom up, as src/CMakeLists.txt links them.
set -euo pipefail
src=${QM_SOURCE_ROOT:?}/src
[ "$#" -gt 0 ] || { echo "FAIL: no floors given"; exit 1; }
floors=("$@")
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# The height of a floor, or nothing for a folder that is not one.
height() {
    local i
    for i in "${!floors[@]}"; do
        [ "${floors[$i]}" = "$1" ] && { echo "$i"; return; }
    done
}

for dir in "$src"/gui/*/; do
    folder=$(basename "$dir")
    [ -n "$(height "$folder")" ] || fail "src/gui/$folder is no floor of the build: ${floors[*]}"
done

# Each include of a GUI header, as "file:line:floor".
includes() {
    grep -rnoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]gui/[^/]+/' "$1" |
        sed -E 's#^([^:]+:[0-9]+):.*gui/([^/]+)/$#\1:\2#' || true
}

for floor in "${floors[@]}"; do
    [ -d "$src/gui/$floor" ] || { fail "the floor $floor has no folder src/gui/$floor"; continue; }
    own=$(height "$floor")
    while IFS=: read -r file line included; do
        [ -n "$file" ] || continue
        above=$(height "$included")
        if [ -z "$above" ]; then
            fail "${file#"$src"/}:$line includes a header of gui/$included, which is no floor"
        elif [ "$above" -gt "$own" ]; then
            fail "${file#"$src"/}:$line: the $floor floor includes gui/$included, a floor above it"
        fi
    done < <(includes "$src/gui/$floor")
done

while IFS=: read -r file line included; do
    [ -n "$file" ] || continue
    fail "${file#"$src"/}:$line: the core includes gui/$included"
done < <(includes "$src/core")

[ "$failed" -eq 0 ] && echo "the floors ${floors[*]} include one way"
exit "$failed"
