#!/usr/bin/env bash
# Saves PNG pictures of the packaged program's pages into docs/screenshots/: the login page, the
# home menu, the Add Data form, the list page and the detail dialog. Runs the program on an X
# server of its own (Xvfb), driven with xdotool; builds dist/quillmere first when it is missing.
set -euo pipefail
root="$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)"
out="$root/docs/screenshots"
[ -x "$root/dist/quillmere" ] || "$root/setup"
export QM_PROGRAM="$root/dist/quillmere"
source "$root/tests/e2e/lib.sh"
command -v import >/dev/null || fail "import is missing (Debian package imagemagick)"
mkdir -p "$out"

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
for ((i = 0; i < 50; ++i)); do
    dialog=$(xdotool search --all --onlyvisible --pid "$program_pid" --name '^View Query$' | head -n 1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || fail "the detail dialog did not open"
sleep 1
import -window root -crop 1200x1400+0+0 +repage "$out/detail_dialog.png"
echo "saved docs/screenshots/detail_dialog.png"
kill -TERM "$program_pid"
wait_for_exit
