#!/usr/bin/env bash
# The core's rooms and the GUI's floors run one way: a file of src/<part>/<folder> includes
# headers of its own folder and of the folders below it in its part, never of one above, and
# every file of a part stands in one of its folders; the core includes no GUI header at all.
# The arguments are each part's folders from the bottom up, as src/CMakeLists.txt links them:
#   floors.sh --core system text ... --gui widgets dialogs ...
set -euo pipefail
src=${QM_SOURCE_ROOT:?}/src
core=()
gui=()
list=
for arg in "$@"; do
    case $arg in
    --core | --gui) list=${arg#--} ;;
    *)
        [ -n "$list" ] || { echo "FAIL: $arg comes before --core or --gui"; exit 1; }
        [ "$list" = core ] && core+=("$arg") || gui+=("$arg")
        ;;
    esac
done
[ "${#core[@]}" -gt 0 ] && [ "${#gui[@]}" -gt 0 ] || { echo "FAIL: no rooms or no floors given"; exit 1; }
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# The height of a folder among the arguments after the first, or nothing for one that is none.
height() {
    local name=$1 i=0
    shift
    for folder in "$@"; do
        [ "$folder" = "$name" ] && { echo "$i"; return; }
        i=$((i + 1))
    done
}

# Each include of a header of src/$2, as "file:line:folder"; an include of a header that
# stands in no folder gives the folder ".".
includes() {
    grep -rnoE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]$2/[^/>\"]+[/>\"]" "$1" |
        sed -E "s#^([^:]+:[0-9]+):.*$2/([^/>\"]+)[/>\"]\$#\\1:\\2#" |
        sed -E 's#^([^:]+:[0-9]+):[^:]*\.[a-z]+$#\1:.#' || true
}

# check <part> <kind> <folder>...: the folders of src/<part>, bottom up, include one way.
check() {
    local part=$1 kind=$2 folder own above
    shift 2
    for dir in "$src/$part"/*/; do
        folder=$(basename "$dir")
        [ -n "$(height "$folder" "$@")" ] || fail "src/$part/$folder is no $kind of the build: $*"
    done
    for file in "$src/$part"/*; do
        [ -f "$file" ] && fail "${file#"$src"/} stands in no $kind of src/$part"
    done
    for folder in "$@"; do
        [ -d "$src/$part/$folder" ] || { fail "the $kind $folder has no folder src/$part/$folder"; continue; }
        own=$(height "$folder" "$@")
        while IFS=: read -r file line included; do
            [ -n "$file" ] || continue
            above=$(height "$included" "$@")
            if [ "$included" = . ]; then
                fail "${file#"$src"/}:$line includes a header of src/$part that stands in no $kind"
            elif [ -z "$above" ]; then
                fail "${file#"$src"/}:$line includes a header of $part/$included, which is no $kind"
            elif [ "$above" -gt "$own" ]; then
                fail "${file#"$src"/}:$line: the $folder $kind includes $part/$included, a $kind above it"
            fi
        done < <(includes "$src/$part/$folder" "$part")
    done
}

check core room "${core[@]}"
check gui floor "${gui[@]}"

while IFS=: read -r file line included; do
    [ -n "$file" ] || continue
    fail "${file#"$src"/}:$line: the core includes gui/$included"
done < <(includes "$src/core" gui)

[ "$failed" -eq 0 ] && echo "the rooms ${core[*]} and the floors ${gui[*]} include one way"
exit "$failed"
