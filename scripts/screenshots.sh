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

# press_button NAME: one click on the shown button with that text, once the program waits for
# events, so that it lands where the button is drawn.
press_button() {
    wait_for_idle "before the click on \"$1\""
    click_widget "the button \"$1\"" Quillmere 1 --role "push button" --name "$1"
}

# chooser BUTTON TITLE PATH: presses the button, types PATH into the file chooser titled TITLE
# that it opens, and accepts.
chooser() {
    local id
    press_button "$1"
    id=$(window_titled "$2")
    activate_window "$id"
    wait_for_focus "the file name entry of \"$2\"" --window "$2" --role text
    xdotool type --delay 20 "$3"
    xdotool key Return
    wait_for_no_window "$2"
}

qm_frame_extents() {
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^.* = //p' | tr -d ' ')
    [ -n "$extents" ]
}

# frame WINDOW: "LEFT TOP RIGHT BOTTOM" on the screen of the window with the frame the window
# manager drew around it (title bar and borders), once the window manager has framed it.
frame() {
    local extents x y w h l r t b
    wait_until "the window manager to frame window $1" "$PATIENCE" qm_frame_extents "$1"
    IFS=, read -r l r t b <<<"$extents"
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF }
                                                 /Absolute upper-left Y:/ { y = $NF }
                                                 /^ *Width:/ { w = $NF }
                                                 /^ *Height:/ { h = $NF }
                                                 END { print x, y, w, h }')
    echo $((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))
}

# shot NAME WINDOW...: the part of the screen that holds the framed windows, once the program
# and the window manager have drawn everything; a dialog given after its main window shows over
# it as on the desktop.
shot() {
    local name=$1 left=100000 top=100000 right=0 bottom=0 id l t r b
    shift
    wait_for_idle "before the picture $name"
    wait_until "openbox to settle before the picture $name" "$PATIENCE" process_idle "$wm_pid"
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
wait_for_widget "the home menu" --window Quillmere --role "push button" --name Query
shot home "$window"
press_on_home "Add Data" 1
wait_for_widget "the Add Data form" --window Quillmere --role label --name Email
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
# A search typed into the entry highlights every row that holds the text.
wait_for_idle "before the click on the search entry"
click_widget "the search entry" Quillmere 1 --role text
xdotool type --delay 80 "ma"
wait_for_widget "the rows highlighted by the search, offered for export" --window Quillmere \
    --role "push button" --name-like 'Export All [0-9]+ Highlighted'
shot list_search "$window"
# A double click on the third row of the table opens the detail dialog over the main window.
click_widget "the third row of the table" Quillmere 2 --role "table cell" --name 3
dialog=$(window_titled "View Query")
wait_for_widget "the detail dialog's fields" --window "View Query" --role label --name email
shot detail_dialog "$window" "$dialog"
kill -TERM "$program_pid"
wait_for_exit

# The record files for the import page: every row of the list page, written by its "Export All"
# button, in ascending order and, in a run of its own, after "Reverse" put the highest
# identifier first. The chooser for saving has Qt's own title.
records="$work/records.dat"
reversed="$work/reversed.dat"
# first_identifier_is ID: the table's first row holds that identifier.
first_identifier_is() {
    [ "$(widget --window Quillmere --role "table cell" --print name)" = "$1" ]
}
export_all() {
    local run=$1 file=$2
    shift 2
    start_program "$run" "$work" "$program"
    window=$(main_window)
    wait_for_line "$run" "Database created successfully"
    sign_in "$window"
    open_list_page
    wait_for_rows 502
    if [ "${1:-}" = reversed ]; then
        press_button Reverse
        wait_until "the table to show identifier 502 first" "$PATIENCE" first_identifier_is 502
    fi
    chooser "Export All" "Save As" "$file"
    wait_for_line "$run" "Exported file successfully"
    kill -TERM "$program_pid"
    wait_for_exit
}
step "record files exported from the list page, ascending and reversed"
export_all export "$records"
export_all export_reversed "$reversed" reversed

# The import page previews each file in a run of its own, chosen with its "Select File" (a
# file shown moves the button, so each run starts on a fresh page).
preview() {
    local run=$1 file=$2 name=$3
    start_program "$run" "$work" "$program"
    window=$(main_window)
    wait_for_line "$run" "Database created successfully"
    sign_in "$window"
    # The home menu opens with "Import data" holding the focus; the page prints no line of its own.
    press_on_home "Import data" 0
    chooser "Select File" "Please Select a Valid File to Import" "$file"
    wait_until "the preview to show 502 rows" "$PATIENCE" qm_table_holds 502
    shot "$name" "$window"
    kill -TERM "$program_pid"
    wait_for_exit
}
step "import page with each record file previewed"
preview import "$records" import_page
preview import_reversed "$reversed" import_reversed
