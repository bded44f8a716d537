#!/usr/bin/env bash
# A first run as a new user meets it: without a display, one clear line and status 1; on a
# display, under a umask of 000, the default database folder and file are the user's alone,
# and the main window names itself with the program's icon and desktop identity.
source "$(dirname "$0")/lib.sh"

step "no display"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
start_program nodisplay "$work" "$program"
wait_for_exit
echo "status $exit_status, standard error: $(cat "$work/nodisplay.err")"
[ "$exit_status" = 1 ] || fail "without a display the program should end with status 1"
[ "$(cat "$work/nodisplay.err")" = "no display: set DISPLAY or run on a desktop" ] ||
    fail "standard error is not the one no-display line"
[ ! -s "$work/nodisplay.out" ] || fail "the console shows more than nothing"
expect_clean_tmpdir
[ ! -e "$work/home/.local" ] || fail "the run without a display made files in the home folder"

step "first start at the default location, umask 000"
start_xvfb
umask 000
start_program first "$work" env -u QUILLMERE_DB_LOCATION "$program"
window=$(main_window)
wait_for_line first "Database created successfully"
data="$work/home/.local/share/quillmere"
grep -qxF "DATABASELOCATION $data/database/database.db" "$work/first.out" ||
    fail "the database is not at the default location"
for entry in "$data:700" "$data/database:700" "$data/database/database.db:600"; do
    path=${entry%:*}
    mode=$(stat -c %a "$path")
    echo "$path: $mode"
    [ "$mode" = "${entry##*:}" ] || fail "$path has mode $mode, not ${entry##*:}"
done

step "the main window names itself"
xprop -len 1000000 -id "$window" WM_CLASS _NET_WM_ICON >"$work/xprop.txt"
grep -E '^WM_CLASS' "$work/xprop.txt"
grep -qE '^WM_CLASS\(STRING\) = "quillmere", ' "$work/xprop.txt" ||
    fail "the window's class is not quillmere"
for size in 16 22 24 32 48 64 128 256; do
    grep -qF "Icon ($size x $size):" "$work/xprop.txt" || fail "the window carries no ${size}x${size} icon"
done
close_main_window "$window"
wait_for_exit
[ "$exit_status" = 0 ] || fail "closing the window should end the program with status 0"
echo "PASS"
