#!/usr/bin/env bash
# The keyboard alone, under a window manager: sign in, add an employee, search, select a row with
# the arrows, export it, delete it, open a row with Return, and import a file's highlighted rows.
# No pointer event is sent; the accessibility bus only tells which widget has the focus and when
# a page is up.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop_lib.sh"
records_tool=${QM_RECORDS_TOOL:?QM_RECORDS_TOOL names quillmere-records}

start_desktop keys
pointer_before=$(xdotool getmouselocation)

step "sign in: Return in the password entry presses Login"
sign_in_by_keys

step "add an employee"
press_on_home "Add Data" 1
fill_add_data_form "Keyboard Kim"
key_to_focus "push button" "Add Data"
xdotool key space
wait_for_line keys "Inserted into employee database successfully"
kim_stored() {
    [ "$(sql "SELECT count(*) FROM employees WHERE employee_name = 'Keyboard Kim'
              AND ssn = '12-345-6789' AND phone_number = '(123) 456-7890';")" = 1 ]
}
kim_stored || fail "the employee typed in is not stored as typed"
kim=$(sql "SELECT employee_id FROM employees WHERE employee_name = 'Keyboard Kim';")
# The table gave the new employee the next identifier, 2, which the sample inserts leave be.
[ "$kim" = 2 ] || fail "the new employee has identifier $kim, not the table's next one, 2"
key_to_focus "push button" "Cancel" ctrl+shift+Tab
xdotool key space

step "search"
open_list_page
wait_for_rows 502
expect_focus text Search "on the list page"
xdotool type --delay 30 "keyboard kim"
wait_shown "push button" "Export 1 Highlighted"

step "select the employee's row with the arrows and export it"
key_to_focus tree Employees
# The second row from the top, reached from the bottom and back.
xdotool key End Home Down
wait_shown "push button" "Export Selected"
wait_shown "push button" "Delete"
key_to_focus "push button" "Export Selected"
xdotool key space
chooser=$(window_titled "Save As")
focus_window "$chooser"
wait_for_focus "the file name entry of the save chooser" --window "Save As" --role text
xdotool type --delay 15 "$work/kim.dat"
xdotool key Return
wait_for_line keys "Exported file successfully"
"$records_tool" dump "$work/kim.dat" >"$work/kim.json"
if [ "$(grep -c '^ *\[[0-9]*,{' "$work/kim.json")" != 1 ] ||
    ! grep -q "\"employee_id\":$kim,\"employee_name\":\"Keyboard Kim\"" "$work/kim.json"; then
    fail "the export holds $(cat "$work/kim.json"), not the selected row alone"
fi

step "delete it"
focus_window "$window"
key_to_focus "push button" "Delete"
xdotool key space
kim_gone() { [ "$(sql "SELECT count(*) FROM employees WHERE employee_id = $kim;")" = 0 ]; }
wait_until "Delete to remove the row" "$PATIENCE" kim_gone

step "open a row with Return"
key_to_focus tree Employees
xdotool key Home Down Return
dialog=$(window_titled "View Query")
focus_window "$dialog"
wait_shown text employee_name
xdotool key Escape
wait_for_no_window "View Query"

step "import a file's highlighted rows"
write_records "$work/four.dat" 900 901 902 903
focus_window "$window"
key_to_focus "push button" "Back"
xdotool key space
preview_file "$work/four.dat"
key_to_focus tree "Records in the File"
xdotool key Down shift+Down shift+Down
wait_shown "push button" "Save Highlighted Rows (3)"
key_to_focus "push button" "Save Highlighted Rows (3)"
xdotool key space
wait_until "the import to save three records" "$PATIENCE" \
    console_count_reaches keys 'INSERTING SELECTION\.\.\.' 3
imported=$(sql 'SELECT group_concat(employee_id) FROM employees WHERE employee_id >= 900;')
[ "$imported" = "900,901,902" ] ||
    fail "the import stored $imported, not the three highlighted rows"

[ "$(xdotool getmouselocation)" = "$pointer_before" ] || fail "the pointer moved"
close_main_window "$window"
wait_for_exit
[ "$exit_status" = 0 ] || fail "the program ended with status $exit_status"
expect_no_password_in_console keys
echo "PASS: the keyboard alone reached every action"
