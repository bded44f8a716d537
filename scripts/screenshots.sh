#!/usr/bin/env bash
# Saves PNG pictures of the packaged program's pages into docs/screenshots/: the login page, the
# home menu, the Add Data form, the list page before and after a search, the detail dialog over
# it, and the import page previewing a record file that the list page exported, once in
# ascending order and once after "Reverse". Runs the program on an X server of its own (Xvfb)
# under a window manager (openbox), driven with xdotool, so each picture shows the windows as a
# user sees them: framed, with their title bars. Builds dist/quillmere first when it is missing.
set -euo pipefail
root="$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)"
out="$root/docs/screenshots"
# QM_PROGRAM may name another build of the program, to see a change before packaging it.
if [ -z "${QM_PROGRAM:-}" ]; then
    [ -x "$root/dist/quillmere" ] || "$root/setup"
    QM_PROGRAM="$root/dist/quillmere"
fi
export QM_PROGRAM
source "$root/tests/e2e/lib.sh"
command -v import >/dev/null || fail "import is missing (Debian package imagemagick)"
command -v xwininfo >/dev/null || fail "xwininfo is missing (Debian package x11-utils)"
command -v xprop >/dev/null || fail "xprop is missing (Debian package x11-utils)"
mkdir -p "$out"

# click WINDOW X Y: one left click at window pixels X, Y.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# chooser WINDOW X Y TITLE PATH: clicks the button at window pixels X, Y, types PATH into the
# file chooser titled TITLE that it opens, and accepts. A click that lands while the window is
# still busy opens nothing, so it is given again.
chooser() {
    local id="" try
    for ((try = 0; try < 5 && ${#id} == 0; ++try)); do
        click "$1" "$2" "$3"
        id=$(window_titled "$4" 30 2>/dev/null) || id=""
        [ -n "$id" ] || echo "no window titled $4 after the click; clicking again"
    done
    [ -n "$id" ] || fail "no window titled $4 appeared"
    sleep 0.5
    xdotool windowactivate --sync "$id" 2>/dev/null || xdotool windowfocus --sync "$id"
    xdotool type --delay 20 "$5"
    xdotool key Return
}

# frame WINDOW: "LEFT TOP RIGHT BOTTOM" on the screen of the window with the frame the window
# manager drew around it (title bar and borders), once the window manager has framed it.
frame() {
    local extents="" i x y w h l r t b
    for ((i = 0; i < 50; ++i)); do
        extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^.* = //p' | tr -d ' ')
        [ -n "$extents" ] && break
        sleep 0.1
    done
    [ -n "$extents" ] || fail "the window manager drew no frame around window $1"
    IFS=, read -r l r t b <<<"$extents"
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF }
                                                 /Absolute upper-left Y:/ { y = $NF }
                                                 /^ *Width:/ { w = $NF }
                                                 /^ *Height:/ { h = $NF }
                                                 END { print x, y, w, h }')
    echo $((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))
}

# shot NAME WINDOW...: the part of the screen that holds the framed windows, once the toolkit
# has drawn them; a dialog given after its main window shows over it as on the desktop.
shot() {
    local name=$1 left=100000 top=100000 right=0 bottom=0 id l t r b
    shift
    sleep 1
    for id in "$@"; do
        read -r l t r b < <(frame "$id")
        ((l < left)) && left=$l
        ((t < top)) && top=$t
        ((r > right)) && right=$r
        ((b > bottom)) && bottom=$b
    done
    ((left < 0)) && left=0
    ((top < 0)) && top=0
    import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
        "$out/$name.png"
    echo "saved docs/screenshots/$name.png ($((right - left))x$((bottom - top)))"
}

start_xvfb
start_window_manager

step "login page, home menu, Add Data form"
start_program pages "$work" "$program"
window=$(main_window)
wait_for_line pages "Database created successfully"
shot login "$window"
sign_in "$window"
shot home "$window"
xdotool key --delay 50 Tab Tab space
shot add_data "$window"
kill -TERM "$program_pid"
wait_for_exit

step "list page and detail dialog"
start_program list "$work" "$program"
window=$(main_window)
wait_for_line list "Database created successfully"
sign_in "$window"
open_list_page
wait_for_rows 502
shot list_page "$window"
# A search typed into the entry (SEARCH_X, SEARCH_Y) highlights every row that holds the text.
click "$window" "${SEARCH_X:-340}" "${SEARCH_Y:-356}"
xdotool type --delay 80 "ma"
shot list_search "$window"
# A double click on the third row of the table (ROW_X, ROW_Y in window pixels) opens the
# detail dialog over the main window.
xdotool mousemove --window "$window" "${ROW_X:-200}" "${ROW_Y:-476}" click --repeat 2 --delay 80 1
dialog=$(window_titled "View Query" 50)
shot detail_dialog "$window" "$dialog"
kill -TERM "$program_pid"
wait_for_exit

# The record files for the import page: every row of the list page, written by its "Export All"
# button (EXPORT_X, EXPORT_Y), in ascending order and, in a run of its own, after "Reverse"
# (REVERSE_X, REVERSE_Y) put the highest identifier first. The chooser for saving has Qt's own
# title.
records="$work/records.dat"
reversed="$work/reversed.dat"
export_all() {
    local run=$1 file=$2
    shift 2
    start_program "$run" "$work" "$program"
    window=$(main_window)
    wait_for_line "$run" "Database created successfully"
    sign_in "$window"
    open_list_page
    wait_for_rows 502
    sleep 1
    if [ "${1:-}" = reversed ]; then
        click "$window" "${REVERSE_X:-707}" "${REVERSE_Y:-1042}"
        sleep 1
    fi
    chooser "$window" "${EXPORT_X:-599}" "${EXPORT_Y:-1042}" "Save As" "$file"
    wait_for_line "$run" "Exported file successfully"
    kill -TERM "$program_pid"
    wait_for_exit
}
step "record files exported from the list page, ascending and reversed"
export_all export "$records"
export_all export_reversed "$reversed" reversed

# The import page previews each file in a run of its own, chosen with its "Select File"
# (SELECT_X, SELECT_Y; a file shown moves the button, so each run starts on a fresh page).
preview() {
    local run=$1 file=$2 name=$3
    start_program "$run" "$work" "$program"
    window=$(main_window)
    wait_for_line "$run" "Database created successfully"
    sign_in "$window"
    # From the home menu, the first Tab reaches "Import data"; the page prints no line of its own.
    xdotool key --delay 50 Tab space
    sleep 1
    chooser "$window" "${SELECT_X:-1011}" "${SELECT_Y:-433}" \
        "Please Select a Valid File to Import" "$file"
    shot "$name" "$window"
    kill -TERM "$program_pid"
    wait_for_exit
}
step "import page with each record file previewed"
preview import "$records" import_page
preview import_reversed "$reversed" import_reversed
