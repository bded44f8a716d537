#!/usr/bin/env bash
# Long and hostile input on a real X server: a million-character e-mail address pasted into Add
# Data, stored ones opened in the detail dialog, the first-start dialog cancelled, and SIGTERM
# in the middle of a long import. The program keeps running where it should, and ends where it
# should, as it says.
source "$(dirname "$0")/lib.sh"
records_tool=${QM_BUILD_DIR:?}/tools/quillmere-records
command -v xclip >/dev/null || skip "xclip is not installed (Debian package xclip)"
[ -x "$records_tool" ] || fail "no $records_tool to write the record file with"

# start_signed_in RUN: the program started and signed in as the administrator; sets window.
start_signed_in() {
    start_program "$1" "$work" "$program"
    window=$(main_window)
    wait_for_line "$1" "Database created successfully"
    sign_in "$window"
}

start_xvfb
echo "X server on display $DISPLAY"

# An address of a million characters that the e-mail check accepts.
long_email=$(head -c 999988 /dev/zero | tr '\0' 'a')@example.com
[ "${#long_email}" = 1000000 ] || fail "the long address has ${#long_email} characters"

step "Add Data: a million-character address pasted into the e-mail field"
start_signed_in paste
# The first Tab on the home menu reaches "Add Data".
press_on_home "Add Data" 1
wait_for_widget "the Add Data form" --window Quillmere --role label --name Email
# The form opens with the name holding the focus; name, password and position take a Tab each
# to the SSN box, where Tab is a character, so Ctrl+Tab goes on to the home address, and Tab
# from there to the e-mail field.
xdotool key --delay 50 Tab Tab Tab ctrl+Tab Tab
wait_for_focus "the e-mail field" --window Quillmere --role text --right-of Email
# xclip owns the clipboard before it returns, and serves it from the background.
printf "%s" "$long_email" | xclip -selection clipboard 2>>"$work/xclip.log"
xdotool key ctrl+v
# End, pressed in the field, prints the flags from the whole pasted address.
xdotool key End
wait_for_line paste '{"ssn":false,"email":true,"phone_number":false}'
wait_for_idle "after the paste"
alive "$program_pid" || fail "the program ended after the paste"
kill -s TERM "$program_pid"
wait_for_exit
[ "$exit_status" = 143 ] || fail "SIGTERM should end the program with 143, not $exit_status"

step "detail dialog on a stored million-character address"
# The first rows of the list, the administrator's among them, hold the long address, so the
# row the double click lands on is one of them. SQL makes it, as it is too long for an argument.
stored_email="replace(hex(zeroblob(999988)), '00', 'a') || '@example.com'"
sql "UPDATE employees SET email = $stored_email WHERE employee_id = 1;"
for id in 2 3 4 5; do
    sql "INSERT INTO employees VALUES ($id, 'Long $id', 'pw', 'Clerk', '12-345-6789', '1 Road',
         $stored_email, '(123) 456-7890', 'typing');"
done
[ "$(sql 'SELECT sum(length(email) = 1000000) FROM employees;')" = 5 ] ||
    fail "the stored addresses are not a million characters long"
start_signed_in dialog
open_list_page
wait_for_rows 502
# A double click on the table's third row, found by its identifier.
click_widget "the third row of the table" Quillmere 2 --role "table cell" --name 3
dialog=$(window_titled "View Query")
wait_for_widget "the dialog's fields" --window "View Query" --role label --name email
wait_for_idle "with the dialog open"
alive "$program_pid" || fail "the program ended when the dialog opened"
# A key released in the dialog reads the stored row again and prints it.
focus_window "$dialog"
xdotool key End
wait_for_line dialog '"email":"aaaaaaaaaa'
# The line is long: it is checked once the program has written all of it.
long_row_shown() {
    awk '/^\{"employee_id":[1-5],/ && index($0, "@example.com") && length($0) > 1000000 && /\}$/ {
             found = 1
             exit
         }
         END { exit !found }' "$work/dialog.out"
}
wait_until "the console to show the dialog's row, with the long address, to its end" \
    "$PATIENCE" long_row_shown
kill -s TERM "$program_pid"
wait_for_exit
[ "$exit_status" = 143 ] || fail "SIGTERM should end the program with 143, not $exit_status"

step "first start without a password: the dialog cancelled"
rm -f "$db"
start_program first_start "$work" env -u QUILLMERE_ADMIN_PASSWORD "$program"
first_start=$(window_titled "Quillmere: First Start")
focus_window "$first_start"
wait_for_widget "the first-start dialog's own focus" --window "Quillmere: First Start" \
    --state focused --role "password text"
xdotool key Escape
# Why it cannot start is shown in an error box, which OK dismisses.
refused=$(window_titled "Quillmere: Cannot Start")
focus_window "$refused"
wait_for_focus "the error box's OK" --window "Quillmere: Cannot Start" --role "push button"
xdotool key Return
wait_for_exit
[ "$exit_status" = 1 ] || fail "a cancelled first start should end the program with 1, not $exit_status"
why="Cannot start: the first-start dialog was cancelled, so there is no administrator password"
[ "$(tail -n 1 "$work/first_start.out")" = "$why to sign in with" ] ||
    fail "the last console line does not say why the program ended"
grep -qxF "$why to sign in with" "$work/first_start.err" ||
    fail "standard error does not say why the program ended"
[ "$(row_count)" = 0 ] || fail "a cancelled first start stored rows"
expect_clean_tmpdir

step "SIGTERM in the middle of saving 20,000 records"
rm -f "$db"
records="$work/many.dat"
for ((i = 0; i < 20000; ++i)); do
    printf '[%d,{"employee_id":%d,"employee_name":"Imported %d","password":"pw","position":"Clerk","ssn":"12-345-6789","home_address":"1 Road","email":"i@example.com","phone_number":"(123) 456-7890","skills":"typing"}]\n' \
        "$i" $((10000 + i)) "$i"
done | sed '1s/^/[/; $!s/$/,/; $s/$/]/' | "$records_tool" write "$records"
start_signed_in import
# The home menu opens with "Import data" holding the focus, the import page with "Select File".
press_on_home "Import data" 0
wait_for_widget "the import page" --window Quillmere --role "push button" --name "Select File"
wait_for_focus "Select File" --window Quillmere --role "push button" --name "Select File"
xdotool key space
chooser=$(window_titled "Please Select a Valid File to Import")
focus_window "$chooser"
wait_for_focus "the chooser's file name entry" --window "Please Select a Valid File to Import" \
    --role text
xdotool type --delay 10 "$records"
xdotool key Return
wait_for_no_window "Please Select a Valid File to Import"
wait_until "the preview to show 20,000 rows" "$PATIENCE" qm_table_holds 20000
# From "Select File", Tab goes to the preview, "Back" and "Save All".
focus_window "$window"
wait_for_focus "Select File" --window Quillmere --role "push button" --name "Select File"
xdotool key --delay 50 Tab Tab Tab
wait_for_focus "Save All" --window Quillmere --role "push button" --name "Save All"
xdotool key space
wait_until "the import to save 50 records" "$PATIENCE" console_count_reaches import 'INSERTING\.\.\.' 50
kill -s TERM "$program_pid"
wait_for_exit
echo "import ended with status $exit_status"
[ "$exit_status" = 143 ] || fail "SIGTERM should end the program with 143, not $exit_status"
saved=$(console_count import 'INSERTING\.\.\.')
stored=$(($(row_count) - 1))
echo "records saved before the end: $saved, stored: $stored"
[ "$stored" = "$saved" ] || fail "$saved records were reported saved, $stored are stored"
[ "$stored" -lt 20000 ] || fail "the import went on to the end after SIGTERM"
expect_clean_tmpdir

echo "PASS"
