#!/usr/bin/env bash
# The keyboard alone, under a window manager: sign in, add an employee, search, select a row with
# the arrows, export it, delete it, open a row with Return, and import a file's highlighted rows.
# No pointer event is sent; AT-SPI only tells which widget has the focus and when a page is up.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop_lib.sh"
records_tool=${QM_RECORDS_TOOL:?QM_RECORDS_TOOL names quillmere-records}

start_accessible_desktop keys
pointer_before=$(xdotool getmouselocation)

step "sign in: Return in the password entry presses Login"
sign_in_by_keys

step "add an employee"
home_page_button "Add Data"
fill_add_data_form "Keyboard Kim"
focus_on "push button" "Add Data"
xdotool key space
wait_for_line keys "Inserted into employee database successfully"
[ "$(sql "SELECT count(*) FROM employees WHERE employee_name = 'Keyboard Kim' AND ssn = '12-345-6789' AND phone_number = '(123) 456-7890';")" = 1 ] ||
    fail "the employee typed in is not stored as typed"
kim=$(sql "SELECT employee_id FROM employees WHERE employee_name = 'Keyboard Kim';")
focus_on "push button" "Cancel" ctrl+shift+Tab
xdotool key space

step "search"
home_page_button "Query"
wait_for_line keys "querydata"
# The table gave the new employee the next identifier, 2, which the sample inserts leave be.
wait_for_rows 502
wait_for_widget "tree" "Employees"
[ "$(atspi focused)" = "text 'Search'" ] || fail "the search entry lacks the focus on the list page"
xdotool type --delay 30 "keyboard kim"
wait_for_widget "push button" "Export 1 Highlighted"

step "select the employee's row with the arrows and export it"
focus_on "tree" "Employees"
[ "$kim" = 2 ] || fail "the new employee has identifier $kim, not the table's next one, 2"
# The second row from the top, reached from the bottom and back.
xdotool key End Home Down
wait_for_widget "push button" "Export Selected"
wait_for_widget "push button" "Delete"
focus_on "push button" "Export Selected"
xdotool key space
chooser=$(window_titled "Save As" 100)
xdotool windowfocus --sync "$chooser"
xdotool type --delay 15 "$work/kim.dat"
xdotool key Return
wait_for_line keys "Exported file successfully"
"$records_tool" dump "$work/kim.dat" >"$work/kim.json"
[ "$(grep -c '^ *\[[0-9]*,{' "$work/kim.json")" = 1 ] && grep -q "\"employee_id\":$kim,\"employee_name\":\"Keyboard Kim\"" "$work/kim.json" ||
    fail "the export holds $(cat "$work/kim.json"), not the selected row alone"

step "delete it"
xdotool windowfocus --sync "$window"
focus_on "push button" "Delete"
xdotool key space
for ((i = 0; i < 100; ++i)); do
    [ "$(sql "SELECT count(*) FROM employees WHERE employee_id = $kim;")" = 0 ] && break
    sleep 0.1
done
[ "$(sql "SELECT count(*) FROM employees WHERE employee_id = $kim;")" = 0 ] || fail "Delete left the row"

step "open a row with Return"
focus_on "tree" "Employees"
xdotool key Home Down Return
dialog=$(window_titled "View Query" 100)
xdotool windowfocus --sync "$dialog"
wait_for_widget "text" "employee_name"
xdotool key Escape
for ((i = 0; i < 100; ++i)); do
    xdotool search --all --onlyvisible --pid "$program_pid" --name '^View Query$' >/dev/null 2>&1 || break
    sleep 0.1
done

step "import a file's highlighted rows"
printf '%s\n' '[' \
    '[0,{"employee_id":900,"employee_name":"One","password":"a","position":"p","ssn":"11-111-1111","home_address":"h","email":"o@example.com","phone_number":"(111) 111-1111","skills":"s"}],' \
    '[1,{"employee_id":901,"employee_name":"Two","password":"a","position":"p","ssn":"11-111-1111","home_address":"h","email":"t@example.com","phone_number":"(111) 111-1111","skills":"s"}],' \
    '[2,{"employee_id":902,"employee_name":"Three","password":"a","position":"p","ssn":"11-111-1111","home_address":"h","email":"r@example.com","phone_number":"(111) 111-1111","skills":"s"}],' \
    '[3,{"employee_id":903,"employee_name":"Four","password":"a","position":"p","ssn":"11-111-1111","home_address":"h","email":"f@example.com","phone_number":"(111) 111-1111","skills":"s"}]' \
    ']' | "$records_tool" write "$work/four.dat"
xdotool windowfocus --sync "$window"
focus_on "push button" "Back"
xdotool key space
preview_file "$work/four.dat"
focus_on "tree" "Records in the File"
xdotool key Down shift+Down shift+Down
wait_for_widget "push button" "Save Highlighted Rows (3)"
focus_on "push button" "Save Highlighted Rows (3)"
xdotool key space
for ((i = 0; i < 100; ++i)); do
    [ "$(grep -c 'INSERTING SELECTION...' "$work/keys.out")" = 3 ] && break
    sleep 0.1
done
[ "$(sql 'SELECT group_concat(employee_id) FROM employees WHERE employee_id >= 900;')" = "900,901,902" ] ||
    fail "the import stored $(sql 'SELECT group_concat(employee_id) FROM employees WHERE employee_id >= 900;'), not the three highlighted rows"

[ "$(xdotool getmouselocation)" = "$pointer_before" ] || fail "the pointer moved"
close_main_window "$window"
wait_for_exit
[ "$exit_status" = 0 ] || fail "the program ended with status $exit_status"
expect_no_password_in_console keys
echo "PASS: the keyboard alone reached every action"
