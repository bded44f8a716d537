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
# The home menu opens with "Import data" holding the focus; Tab reaches "Add Data".
xdotool key --delay 50 Tab space
sleep 1
# The form opens with the name holding the focus; name, password and position take a Tab each
# to the SSN box, where Tab is a character, so Ctrl+Tab goes on to the home address, and Tab from
# there to the e-mail field.
xdotool key --delay 50 Tab Tab Tab ctrl+Tab Tab
printf '%s' "$long_email" | xclip -selection clipboard
xdotool key ctrl+v
# End, pressed in the field, prints the flags from the whole pasted address.
xdotool key End
wait_for_line paste '{"ssn":false,"email":true,"phone_number":false}' 60
sleep 1
alive "$program_pid" || fail "the program ended after the paste"
kill -s TERM "$program_pid"
wait_for_exit 30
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
wait_for_sample_inserts
sleep 2
# A double click on the table's third row (ROW_X, ROW_Y in window pixels, as for the screenshots).
xdotool mousemove --window "$window" "${ROW_X:-200}" "${ROW_Y:-476}" click --repeat 2 --delay 80 1
dialog=$(window_titled "View Query" 100)
sleep 1
alive "$program_pid" || fail "the program ended when the dialog opened"
# A key released in the dialog reads the stored row again and prints it.
xdotool windowfocus --sync "$dialog"
xdotool key End
wait_for_line dialog '"email":"aaaaaaaaaa' 60
awk '/^\{"employee_id":[1-5],/ && index($0, "@example.com") && length($0) > 1000000' \
    "$work/dialog.out" | grep -q . || fail "the dialog is not open on a row with the long address"
kill -s TERM "$program_pid"
wait_for_exit 30
[ "$exit_status" = 143 ] || fail "SIGTERM should end the program with 143, not $exit_status"

step "first start without a password: the dialog cancelled"
rm -f "$db"
start_program first_start "$work" env -u QUILLMERE_ADMIN_PASSWORD "$program"
first_start=$(window_titled "Quillmere: First Start" 100)
xdotool windowfocus --sync "$first_start"
xdotool key Escape
# Why it cannot start is shown in an error box, which OK dismisses.
refused=$(window_titled "Quillmere: Cannot Start" 100)
xdotool windowfocus --sync "$refused"
xdotool key Return
wait_for_exit 30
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
xdotool key space
sleep 1
xdotool key space
chooser=$(window_titled "Please Select a Valid File to Import" 100)
sleep 0.5
xdotool windowfocus --sync "$chooser"
xdotool type --delay 10 "$records"
xdotool key Return
sleep 2
# From "Select File", Tab goes to the preview, "Back" and "Save All".
xdotool windowfocus --sync "$window"
xdotool key --delay 50 Tab Tab Tab space
for ((i = 0; i < 600; ++i)); do
    [ "$(grep -c '^INSERTING\.\.\.' "$work/import.out")" -ge 50 ] && break
    alive "$program_pid" || break
    sleep 0.1
done
[ "$(grep -c '^INSERTING\.\.\.' "$work/import.out")" -ge 50 ] || fail "the import did not start"
kill -s TERM "$program_pid"
wait_for_exit 20
echo "import ended with status $exit_status"
[ "$exit_status" = 143 ] || fail "SIGTERM should end the program with 143, not $exit_status"
saved=$(grep -c '^INSERTING\.\.\.' "$work/import.out")
stored=$(($(row_count) - 1))
echo "records saved before the end: $saved, stored: $stored"
[ "$stored" = "$saved" ] || fail "$saved records were reported saved, $stored are stored"
[ "$stored" -lt 20000 ] || fail "the import went on to the end after SIGTERM"
expect_clean_tmpdir

echo "PASS"
