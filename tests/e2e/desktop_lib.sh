# Steps of the end-to-end tests that use the program as a desktop user does: a session bus with
# the accessibility bus on it, so that AT-SPI reads the program's widgets, and the keyboard alone
# to move through its pages. Sourced after lib.sh.
e2e_dir=$(dirname "${BASH_SOURCE[0]}")

# Starts a session bus and the accessibility bus on it; skips the test where either is missing.
start_accessibility_bus() {
    command -v dbus-daemon >/dev/null || skip "no session bus: dbus-daemon is not installed (Debian package dbus)"
    local launcher=/usr/libexec/at-spi-bus-launcher i
    [ -x "$launcher" ] || skip "no accessibility bus: at-spi-bus-launcher is not installed (Debian package at-spi2-core)"
    /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
        skip "no AT-SPI client library (Debian packages python3-gi, gir1.2-atspi-2.0)"
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/runtime/bus" \
        --print-address=3 3>"$work/bus.address" >"$work/dbus.log" 2>&1 &
    started_pids+=("$!")
    for ((i = 0; i < 100; ++i)); do
        [ -s "$work/bus.address" ] && break
        sleep 0.1
    done
    [ -s "$work/bus.address" ] || fail "the session bus did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
    "$launcher" --launch-immediately >"$work/a11y.log" 2>&1 &
    started_pids+=("$!")
    for ((i = 0; i < 100; ++i)); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    cat "$work/a11y.log"
    fail "the accessibility bus did not start"
}

# start_accessible_program RUN: the packaged program, reachable through AT-SPI.
start_accessible_program() {
    start_program "$1" "$work" env DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" \
        QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program"
}

# start_accessible_desktop RUN: an X server of the test's own with openbox and the buses, and
# the program on it, its main window active; sets window.
start_accessible_desktop() {
    start_xvfb
    start_window_manager
    start_accessibility_bus
    start_accessible_program "$1"
    window=$(main_window)
    xdotool windowfocus --sync "$window"
}

# atspi COMMAND...: atspi_tree.py on the running program (see there).
atspi() {
    /usr/bin/python3 "$e2e_dir/atspi_tree.py" "$program_pid" "$@"
}

# wait_for_widget ROLE NAME: until the program shows such a widget.
wait_for_widget() {
    atspi wait "$1" "$2" 30 || fail "the program never showed the $1 '$2'"
}

# focus_on ROLE NAME [KEY]: presses KEY (Tab) until the focus is on that widget.
focus_on() {
    local want="$1 '$2'" key=${3:-Tab} i
    for ((i = 0; i < 20; ++i)); do
        [ "$(atspi focused)" = "$want" ] && return 0
        xdotool key "$key"
    done
    fail "$key never brought the focus to the $want (it is on $(atspi focused))"
}

# Signs in from the login page with the keyboard: the user name entry has the focus; Return in
# the password entry presses "Login".
sign_in_by_keys() {
    wait_for_widget "text" "Username"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 admin
    xdotool key Tab
    xdotool type --delay 20 "$password"
    xdotool key Return
    wait_for_line "$current_run" '"employee_name":"admin"'
    wait_for_widget "push button" "Log Out"
}

# home_page_button NAME: on the home menu, goes to that page by Tab and Space.
home_page_button() {
    wait_for_widget "push button" "Import data"
    focus_on "push button" "$1"
    xdotool key space
}

# Types one employee into the Add Data form from its first input on: Tab between entries,
# Ctrl+Tab out of the SSN, phone and skills boxes, which take Tab as a character.
fill_add_data_form() {
    local name=$1
    wait_for_widget "text" "Employee Name"
    [ "$(atspi focused)" = "text 'Employee Name'" ] || fail "the form's first input lacks the focus"
    xdotool type --delay 15 "$name"
    xdotool key Tab
    xdotool type --delay 15 "kb-secret"
    xdotool key Tab
    xdotool type --delay 15 "Tester"
    xdotool key Tab
    xdotool type --delay 15 "123456789"
    xdotool key ctrl+Tab
    xdotool type --delay 15 "1 Key Road"
    xdotool key Tab
    xdotool type --delay 15 "kim@example.com"
    xdotool key Tab
    xdotool type --delay 15 "1234567890"
    xdotool key ctrl+Tab
    xdotool type --delay 15 "Typing"
    xdotool key ctrl+Tab
    wait_for_widget "push button" "Add Data"
}

# preview_file FILE: from the home menu to the import page, where FILE is chosen with the
# keyboard in Qt's chooser and previewed; the main window has the focus again.
preview_file() {
    home_page_button "Import data"
    wait_for_widget "push button" "Select File"
    [ "$(atspi focused)" = "push button 'Select File'" ] || fail "Select File lacks the focus on the import page"
    xdotool key space
    local chooser
    chooser=$(window_titled "Please Select a Valid File to Import" 100)
    xdotool windowfocus --sync "$chooser"
    xdotool type --delay 15 "$1"
    xdotool key Return
    wait_for_widget "push button" "Save All"
    xdotool windowfocus --sync "$window"
}
