#!/usr/bin/env bash
# A user's session with the packaged program on a real X server: sign in with the keyboard,
# open the list page, which fills identifiers 2 to 502, close the window as a window manager
# does; then a second run that adds nothing, and a run whose display goes away.
source "$(dirname "$0")/lib.sh"

start_xvfb
echo "X server on display $DISPLAY"

step "first run: through a symbolic link, from an unrelated working directory"
mkdir -p "$work/links" "$work/cwd"
ln -s "$program" "$work/links/quillmere"
start_program first "$work/cwd" "$work/links/quillmere"
window=$(main_window)
wait_for_line first "Database created successfully"
[ "$(row_count)" = 1 ] || fail "a fresh database should hold only the administrator"
sign_in "$window"
open_list_page
wait_for_rows 502
echo "rows after opening the list page: 502"
expected_name=$(head -n 1 "$QM_SOURCE_ROOT/txt_files/names.txt" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
[ "$(sql 'SELECT employee_name FROM employees WHERE employee_id = 2;')" = "$expected_name" ] ||
    fail "employee 2 is not named from the packaged names.txt"
close_main_window "$window"
wait_for_exit
echo "first run ended with status $exit_status"
[ "$exit_status" = 0 ] || fail "closing the window should end the program with status 0"
expect_clean_tmpdir
expect_no_password_in_console first
[ "$(row_count)" = 502 ] || fail "the table changed after the window closed"
before=$(sql '.dump' | sha256sum)

step "second run: the same binary, started directly, from /"
start_program second / "$program"
window=$(main_window)
wait_for_line second "Database created successfully"
sign_in "$window"
open_list_page
close_main_window "$window"
wait_for_exit
echo "second run ended with status $exit_status"
[ "$exit_status" = 0 ] || fail "closing the window should end the program with status 0"
expect_clean_tmpdir
expect_no_password_in_console second
[ "$(row_count)" = 502 ] || fail "the second opening of the list page changed the row count"
[ "$(sql '.dump' | sha256sum)" = "$before" ] || fail "the second opening of the list page changed stored rows"
echo "second run added nothing: 502 rows, unchanged"

step "third run: the X server goes away under the program"
start_program third / "$program"
main_window >/dev/null
[ -n "$(ls -A "$work/tmp")" ] || fail "the packaged program unpacked nothing"
kill -TERM "$xvfb_pid"
wait_for_exit
echo "third run ended with status $exit_status once its display was gone"
expect_clean_tmpdir

echo "PASS"
