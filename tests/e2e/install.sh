#!/usr/bin/env bash
# `cmake --install` of the packaged build and of this unpackaged build: the program, a desktop
# entry that opens no terminal, our icon as SVG and PNGs, and AppStream metainfo that the
# validator accepts, in the standard places. The unpackaged program, started through its command
# link, finds its word lists and seeds the list page.
source "$(dirname "$0")/lib.sh"

check_desktop_files() {
    local prefix=$1 entry="$1/share/applications/org.quillmere.quillmere.desktop"
    local icon="$1/share/icons/hicolor/scalable/apps/quillmere.svg"
    [ -f "$entry" ] || fail "no desktop entry at $entry"
    grep -qx 'Terminal=false' "$entry" || fail "the desktop entry does not say Terminal=false"
    grep -qx 'Exec=quillmere' "$entry" || fail "the desktop entry does not start quillmere"
    grep -qx 'Icon=quillmere' "$entry" || fail "the desktop entry names no quillmere icon"
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
    [ -f "$icon" ] || fail "no icon at $icon"
    grep -q '<svg ' "$icon" || fail "the icon is not an SVG image"
    local size png
    for size in 16 22 24 32 48 64 128 256; do
        png="$prefix/share/icons/hicolor/${size}x${size}/apps/quillmere.png"
        [ -f "$png" ] || fail "no ${size}x${size} icon at $png"
        [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${size}x${size}" ] ||
            fail "$png is not a ${size}x${size} PNG image"
    done
    local metainfo="$prefix/share/metainfo/org.quillmere.quillmere.metainfo.xml"
    [ -f "$metainfo" ] || fail "no AppStream metainfo at $metainfo"
    local launchable='<launchable type="desktop-id">org.quillmere.quillmere.desktop</launchable>'
    grep -qF "$launchable" "$metainfo" ||
        fail "the metainfo does not name the desktop entry"
    grep -q '<id>org.quillmere.quillmere</id>' "$metainfo" ||
        fail "the desktop entry's ID is not the component's"
    for tag in project_license 'url type="homepage"' developer_name keywords screenshots; do
        grep -q "<$tag>\|<$tag " "$metainfo" || fail "the metainfo has no <$tag>"
    done
    appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects $metainfo"
    appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli rejects the installed tree"
}

step "packaged build"
cmake --install "$QM_SOURCE_ROOT/build/package" --prefix "$work/packaged" >"$work/install1.log" ||
    { cat "$work/install1.log"; fail "cmake --install of build/package failed"; }
cmp "$work/packaged/bin/quillmere" "$program" || fail "the installed program is not dist/quillmere"
check_desktop_files "$work/packaged"

step "unpackaged build"
cmake --install "${QM_BUILD_DIR:?}" --prefix "$work/unpackaged" >"$work/install2.log" ||
    { cat "$work/install2.log"; fail "cmake --install of $QM_BUILD_DIR failed"; }
link="$work/unpackaged/bin/quillmere"
[ -L "$link" ] || fail "bin/quillmere is not a link to the program's own folder"
folder=$(dirname "$(readlink -f "$link")")
for file in quillmere names.txt positions.txt; do
    [ -f "$folder/$file" ] || fail "$file is missing from $folder"
done
check_desktop_files "$work/unpackaged"

step "the unpackaged program, started through its link, seeds the list page"
start_xvfb
start_program unpackaged "$work" "$link"
window=$(main_window)
wait_for_line unpackaged "Database created successfully"
sign_in "$window"
open_list_page
# Closing the window ends the sample inserts, so they are let finish first.
wait_for_rows 502
close_main_window "$window"
wait_for_exit
[ "$exit_status" = 0 ] || fail "closing the window should end the program with status 0"
[ "$(row_count)" = 502 ] || fail "the table holds $(row_count) rows, not 502: no word lists found?"
echo "PASS"
