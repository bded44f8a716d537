#!/usr/bin/env bash
# A screen reader's view of every page through AT-SPI, under a window manager: the main window is
# a frame, and no input of the login page, the home menu, Add Data, the list page, the detail
# dialog or the import page is without a name. Each page's tree is written to the test's folder,
# and copied to QM_TREES_DIR when that names a folder.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop_lib.sh"

start_desktop reader

# walk PAGE: the page's tree, and no input without a name on it.
walk() {
    local tree="$work/tree-$1.txt"
    wait_for_idle "on the $1 page"
    accessible_tree >"$tree"
    if [ -n "${QM_TREES_DIR:-}" ]; then cp "$tree" "$QM_TREES_DIR/"; fi
    widget --role frame --name Quillmere >/dev/null || fail "the main window is not a frame"
    atspi_check unnamed >"$work/unnamed.txt" ||
        fail "on the $1 page inputs have no name: $(cat "$work/unnamed.txt")"
}

step "login page"
expect_focus text Username "on the login page"
walk login
sign_in_by_keys
step "home menu"
walk home
step "Add Data"
press_on_home "Add Data" 1
expect_focus text "Employee Name" "on the Add Data page"
walk add_data
key_to_focus "push button" "Cancel" ctrl+Tab
xdotool key space
step "list page, a search highlighting rows"
open_list_page
wait_for_rows 502
expect_focus text Search "on the list page"
xdotool type --delay 30 "ma"
wait_for_widget "the highlighted rows' Export" --role "push button" \
    --name-like 'Export All [0-9]+ Highlighted'
walk list
step "detail dialog"
key_to_focus tree Employees
xdotool key Down Return
dialog=$(window_titled "View Query")
focus_window "$dialog"
wait_shown text employee_name
walk detail_dialog
xdotool key Escape
wait_for_no_window "View Query"
step "import page, a file previewed"
write_records "$work/rows.dat" 900
focus_window "$window"
key_to_focus "push button" "Back"
xdotool key space
preview_file "$work/rows.dat"
walk import

close_main_window "$window"
wait_for_exit
echo "PASS: every input on every page has a name"
