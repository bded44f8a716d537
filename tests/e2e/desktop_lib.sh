# Steps of the end-to-end tests that use the program with the keyboard alone and read it as a
# screen reader does, on top of lib.sh: its pages reached by keys, and the checks of
# atspi_checks.py (inputs without a name, controls over one another, the widget at a point).
# Sourced after lib.sh, whose variables it uses (work, program, program_pid, password, ...).
# shellcheck shell=bash disable=SC2154
checks_tool="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi_checks.py"

# atspi_check COMMAND...: atspi_checks.py on the running program.
atspi_check() { /usr/bin/python3 "$checks_tool" "$program_pid" "$@"; }

# start_desktop RUN: the X server with its buses and openbox, and the program on it, its main
# window holding the keyboard focus; sets window.
start_desktop() {
    start_on_desktop "$1"
    focus_window "$window"
}

# wait_shown ROLE NAME: until the program shows a widget with that role and name.
wait_shown() { wait_for_widget "the $1 '$2'" --role "$1" --name "$2"; }

# focused: "ROLE 'NAME'" of the widget with the keyboard focus. A table's cells are left out:
# the bus keeps a cell's focused state after its table has lost the focus.
focused() {
    local role name
    IFS=$'\t' read -r role name _ < <(widget --state focused --all --print role,name,extents |
        grep -v $'^table cell\t' | tail -n 1 || true)
    echo "$role '$name'"
}
qm_focus_left() { [ "$(focused)" != "$1" ]; }

# key_to_focus ROLE NAME [KEY]: presses KEY (Tab) one at a time, each once the focus has moved
# on from the last, until that widget has the focus.
key_to_focus() {
    local want="$1 '$2'" key=${3:-Tab} before i
    for ((i = 0; i < 20; ++i)); do
        before=$(focused)
        [ "$before" = "$want" ] && return 0
        xdotool key "$key"
        wait_until "$key to move the focus on from $before" "$PATIENCE" qm_focus_left "$before"
    done
    fail "$key never brought the focus to the $want (it is on $(focused))"
}

# expect_focus ROLE NAME WHERE: the widget has the focus, as a page gives its first input.
expect_focus() {
    wait_for_focus "the $1 '$2' $3" --role "$1" --name "$2"
}

# Signs in from the login page with the keyboard: the user-name entry has the focus; Return in
# the password entry presses "Login".
sign_in_by_keys() {
    expect_focus text Username "on the login page"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 admin
    xdotool key Tab
    wait_for_focus "the password entry" --role "password text" --name Password
    xdotool type --delay 20 "$password"
    xdotool key Return
    wait_for_line "$current_run" '"employee_name":"admin"'
    wait_shown "push button" "Log Out"
}

# Types one employee into the Add Data form from its first input on: Tab between entries,
# Ctrl+Tab out of the SSN, phone and skills boxes, which take Tab as a character.
fill_add_data_form() {
    expect_focus text "Employee Name" "on the Add Data page"
    local value
    for value in "$1" kb-secret Tester; do
        xdotool type --delay 15 "$value"
        xdotool key Tab
    done
    wait_for_focus "the SSN box" --role text --name SSN
    xdotool type --delay 15 123456789
    xdotool key ctrl+Tab
    xdotool type --delay 15 "1 Key Road"
    xdotool key Tab
    xdotool type --delay 15 kim@example.com
    xdotool key Tab
    wait_for_focus "the phone box" --role text --name "Phone Number"
    xdotool type --delay 15 1234567890
    xdotool key ctrl+Tab
    xdotool type --delay 15 Typing
    xdotool key ctrl+Tab
    wait_shown "push button" "Add Data"
}

# preview_file FILE: from the home menu to the import page, where FILE is chosen by keys in Qt's
# chooser and previewed; the main window has the keyboard focus again.
preview_file() {
    press_on_home "Import data" 0
    expect_focus "push button" "Select File" "on the import page"
    xdotool key space
    local chooser
    chooser=$(window_titled "Please Select a Valid File to Import")
    focus_window "$chooser"
    wait_for_focus "the chooser's file name entry" --window "Please Select a Valid File to Import" \
        --role text
    xdotool type --delay 15 "$1"
    xdotool key Return
    wait_for_no_window "Please Select a Valid File to Import"
    wait_shown "push button" "Save All"
    focus_window "$window"
}

# write_records FILE ID...: a record file of one well-formed employee for each identifier.
write_records() {
    local file=$1 key=0 id
    shift
    {
        echo "["
        for id in "$@"; do
            ((key > 0)) && echo ","
            printf '[%d,{"employee_id":%d,"employee_name":"Imported %d","password":"a",' \
                "$key" "$id" "$id"
            printf '"position":"p","ssn":"11-111-1111","home_address":"h",'
            printf '"email":"i%d@example.com","phone_number":"(111) 111-1111","skills":"s"}]' "$id"
            key=$((key + 1))
        done
        echo "]"
    } | "${QM_RECORDS_TOOL:?QM_RECORDS_TOOL names quillmere-records}" write "$file"
}
