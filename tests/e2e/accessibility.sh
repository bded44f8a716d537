#!/usr/bin/env bash
# A screen reader's view of every page through AT-SPI, under a window manager: the main window is
# a frame, and no input of the login page, the home menu, Add Data, the list page, the detail
# dialog or the import page is without a name. Each page's tree is written to the test's folder,
# and copied to QM_TREES_DIR when that names a folder.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop_lib.sh"
records_tool=${QM_RECORDS_TOOL:?QM_RECORDS_TOOL names quillmere-records}

start_accessible_desktop reader

# walk PAGE: the page's tree, and no input without a name on it.
walk() {
    local tree="$work/tree-$1.txt"
    atspi tree >"$tree"
    if [ -n "${QM_TREES_DIR:-}" ]; then cp "$tree" "$QM_TREES_DIR/"; fi
    grep -q "^  frame 'Quillmere'" "$tree" || fail "the main window is not a frame named Quillmere"
    atspi unnamed >"$work/unnamed.txt" ||
        fail "on the $1 page inputs have no name: $(cat "$work/unnamed.txt")"
}

step "login page"
wait_for_widget "text" "Username"
walk login
sign_in_by_keys
step "home menu"
walk home
step "Add Data"
home_page_button "Add Data"
wait_for_widget "text" "Employee Name"
walk add_data
focus_on "push button" "Cancel" ctrl+Tab
xdotool key space
step "list page, a search highlighting rows"
home_page_button "Query"
wait_for_line reader "querydata"
wait_for_rows 502
wait_for_widget "tree" "Employees"
xdotool type --delay 30 "ma"
walk list
step "detail dialog"
focus_on "tree" "Employees"
xdotool key Down Return
dialog=$(window_titled "View Query" 100)
wait_for_widget "text" "employee_name"
walk detail_dialog
xdotool windowfocus --sync "$dialog"
xdotool key Escape
step "import page, a file previewed"
"$records_tool" write "$work/rows.dat" <<'JSON'
[
[0,{"employee_id":900,"employee_name":"One","password":"a","position":"p","ssn":"11-111-1111","home_address":"h","email":"o@example.com","phone_number":"(111) 111-1111","skills":"s"}]
]
JSON
xdotool windowfocus --sync "$window"
focus_on "push button" "Back"
xdotool key space
preview_file "$work/rows.dat"
walk import

close_main_window "$window"
wait_for_exit
echo "PASS: every input on every page has a name"
