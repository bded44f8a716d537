#!/usr/bin/env bash
# Saves PNG pictures of the packaged program's pages into docs/screenshots/: the login page, the
# home menu, the Add Data form, the list page, the detail dialog and the import page with a
# record file previewed. Runs the program on an X server of its own (Xvfb), driven with xdotool;
# builds dist/quillmere first when it is missing.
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
mkdir -p "$out"

# click WINDOW X Y: one left click at window pixels X, Y.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# chooser TITLE PATH: types PATH into the file chooser titled TITLE once it is open, and accepts.
chooser() {
    local id
    id=$(window_titled "$1" 50)
    sleep 0.5
    xdotool windowfocus --sync "$id"
    xdotool type --delay 20 "$2"
    xdotool key Return
}

# shot NAME WINDOW: the window alone, once the toolkit has drawn it.
shot() {
    sleep 1
    import -window "$2" "$out/$1.png"
    echo "saved docs/screenshots/$1.png"
}

start_xvfb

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
shot list_page "$window"
# A double click on the third row of the table (ROW_X, ROW_Y in window pixels) opens the
# detail dialog over the main window.
xdotool mousemove --window "$window" "${ROW_X:-200}" "${ROW_Y:-476}" click --repeat 2 --delay 80 1
window_titled "View Query" 50 >/dev/null
sleep 1
import -window root -crop 1200x1400+0+0 +repage "$out/detail_dialog.png"
echo "saved docs/screenshots/detail_dialog.png"
kill -TERM "$program_pid"
wait_for_exit

# The record file for the import page: every row of the list page, written by its "Export All"
# button (EXPORT_X, EXPORT_Y), then chosen with the import page's "Select File" (SELECT_X,
# SELECT_Y). The chooser for saving has Qt's own title.
records="$work/records.dat"
step "import page with a record file previewed"
start_program export "$work" "$program"
window=$(main_window)
wait_for_line export "Database created successfully"
sign_in "$window"
open_list_page
sleep 1
click "$window" "${EXPORT_X:-599}" "${EXPORT_Y:-1042}"
chooser "Save As" "$records"
wait_for_line export "Exported file successfully"
kill -TERM "$program_pid"
wait_for_exit

start_program import "$work" "$program"
window=$(main_window)
wait_for_line import "Database created successfully"
sign_in "$window"
# From the home menu, the first Tab reaches "Import data"; the page prints no line of its own.
xdotool key --delay 50 Tab space
sleep 1
click "$window" "${SELECT_X:-1011}" "${SELECT_Y:-433}"
chooser "Please Select a Valid File to Import" "$records"
shot import_page "$window"
kill -TERM "$program_pid"
wait_for_exit
