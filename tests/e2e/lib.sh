# Shared steps of the end-to-end tests: a private work folder, an X server of the test's own
# with a session and accessibility bus, and the packaged program started with its own database,
# home and temporary folders. Every step waits for the event it needs (a console line, a window,
# a widget, a row count, the program's end), never for a fixed time, and every failure says
# which step, command and line failed, with the end of the program's console.
# Sourced by the test scripts; ctest passes QM_PROGRAM, QM_SOURCE_ROOT, QM_CLOSE_WINDOW and
# QM_E2E_TIME, the seconds it gives the test. When looking into a failure, QM_E2E_KEEP=1 keeps
# the work folder and QM_E2E_PATIENCE=SECONDS shortens the steps' waits.
# shellcheck shell=bash
set -Eeuo pipefail
shopt -s inherit_errexit

readonly SKIP_CODE=77
# Reports go to the test's own output even from inside a command substitution.
exec {qm_report}>&1
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-e2e-XXXXXX")
started_pids=()
bus_pids=()
program_pid=""
# Set from the program's start until wait_for_exit has seen it end: while set, the program's end
# ends every wait.
program_running=""
current_run=""
current_step=""
program=${QM_PROGRAM:?QM_PROGRAM names the packaged program}
db="$work/data/database.db"
password="e2e-secret-$$"
atspi_tool="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi.py"
mkdir -p "$work/data" "$work/tmp" "$work/home" "$work/runtime" "$work/bus" \
    "$work/tools/home" "$work/tools/runtime" "$work/tools/tmp"
chmod 700 "$work/runtime" "$work/tools/runtime"

# Every tool the test starts (Xvfb, openbox, the buses, xdotool, xclip, sqlite3, Python) keeps
# its files in the work folder: a home of its own, apart from the program's, so that what the
# tests see in the program's home and temporary folder is the program's alone.
export HOME="$work/tools/home" TMPDIR="$work/tools/tmp" XDG_RUNTIME_DIR="$work/tools/runtime"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache"
export XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

# The test's own time: waits end with a report a little before ctest would kill the script.
qm_time=${QM_E2E_TIME:-3600}
qm_deadline=$((SECONDS + qm_time - 30))
# How long a step waits by default: on a loaded machine a step takes long, and only a program
# (or tool) that never gets there fails.
readonly PATIENCE=${QM_E2E_PATIENCE:-300}

report() { printf '%s\n' "$*" >&"$qm_report"; }
step() {
    current_step=$*
    report "-- $*"
}
skip() {
    report "SKIP: $*"
    : >"$work/skipped"
    exit "$SKIP_CODE"
}
show_run() {
    local run=$1
    report "== console of run '$run' (last 40 lines)"
    tail -n 40 "$work/$run.out" 1>&"$qm_report" 2>/dev/null || true
    report "== standard error of run '$run' (last 20 lines)"
    tail -n 20 "$work/$run.err" 1>&"$qm_report" 2>/dev/null || true
}

# qm_where DEPTH: the calls that led to frame DEPTH of the caller's stack, outermost first:
# "session.sh:31 > sign_in (lib.sh:240) > wait_for_line (lib.sh:130)".
qm_where() {
    local i=$(($1 + 1)) last=$((${#FUNCNAME[@]} - 1)) chain="" at
    for ((; i <= last; ++i)); do
        at="${BASH_SOURCE[i]##*/}:${BASH_LINENO[i - 1]}"
        if [ "$i" = "$last" ] || [ "${FUNCNAME[i]}" = source ]; then
            chain="$at${chain:+ > $chain}"
        else
            chain="${FUNCNAME[i]} ($at)${chain:+ > $chain}"
        fi
    done
    echo "$chain"
}

# qm_report_failure TEXT WHERE: the failure line, where it happened and, the first time only
# (a failure inside a command substitution is also one of its caller), the program's console.
qm_report_failure() {
    report "FAIL: $1"
    report "   in step: ${current_step:-(before the first step)}"
    report "   at: $2"
    if [ -e "$work/failed" ]; then
        report "   (after the failure reported above)"
        return 0
    fi
    : >"$work/failed"
    if [ -n "$current_run" ]; then
        show_run "$current_run"
    fi
}

fail() {
    qm_report_failure "$*" "$(qm_where 1)"
    exit 1
}

# The ERR trap: a command that failed outside a condition ends the test with its report.
qm_on_error() {
    local status=$1 command=$2
    # A skip inside a command substitution skips the whole test.
    [ "$status" = "$SKIP_CODE" ] && [ -e "$work/skipped" ] && exit "$SKIP_CODE"
    qm_report_failure "the command \`$command\` ended with status $status" "$(qm_where 1)"
    exit 1
}
trap 'qm_on_error $? "$BASH_COMMAND"' ERR

# alive PID: running and not yet a zombie.
alive() {
    # The stat line is read once: a process that ends between two reads is not alive.
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$stat" ] && ! [[ $stat =~ ^[0-9]+\ \(.*\)\ Z ]]
}

# The EXIT trap: ends what the test started (the program and tools at once; the buses and the X
# server by SIGTERM, so that they take their own helpers and sockets with them), says why a
# script that ends badly without a report ended, and removes the work folder.
end_started() {
    local status=$? pid i
    trap - ERR
    set +e
    if [ "$status" != 0 ] && [ "$status" != "$SKIP_CODE" ] && [ ! -e "$work/failed" ]; then
        report "FAIL: the script ended with status $status (last command: \`$BASH_COMMAND\`)"
        report "   in step: ${current_step:-(before the first step)}"
        if [ -n "$current_run" ]; then
            show_run "$current_run"
        fi
    fi
    # The shell's own notes on the jobs it ends are no news.
    exec 2>/dev/null
    for pid in "${started_pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null
    done
    # The buses and the X server last, newest first.
    for ((i = ${#bus_pids[@]} - 1; i >= 0; --i)); do
        qm_end "${bus_pids[i]}"
    done
    wait 2>/dev/null
    if [ -n "${QM_E2E_KEEP:-}" ]; then
        report "the work folder is kept: $work"
    else
        rm -rf "$work"
    fi
    exit "$status"
}
# qm_end PID: SIGTERM, and SIGKILL for a process that has not ended after a minute.
qm_end() {
    local i
    kill -TERM "$1" 2>/dev/null || return 0
    for ((i = 0; i < 600; ++i)); do
        alive "$1" || return 0
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
}
trap end_started EXIT

# wait_until WHAT SECONDS COMMAND...: runs COMMAND, in this shell, until it succeeds. Fails,
# naming WHAT it waited for, once SECONDS have passed or the test's own time is nearly spent;
# the end of the program under test ends the wait too (COMMAND is tried once more).
# What COMMAND says on standard error is shown with a failure.
wait_until() {
    local what=$1 limit=$2 end status
    shift 2
    end=$((SECONDS + limit))
    ((end <= qm_deadline)) || end=$qm_deadline
    : >"$work/check.err"
    while :; do
        status=0
        "$@" 2>>"$work/check.err" || status=$?
        [ "$status" = 0 ] && return 0
        [ "$status" = 127 ] && qm_wait_failed "the check for $what cannot run: $1 is no command"
        if [ -n "$program_running" ] && ! alive "$program_pid"; then
            "$@" 2>>"$work/check.err" && return 0
            qm_wait_failed "the program ended while waiting for $what"
        fi
        if ((SECONDS >= end)); then
            if ((end == qm_deadline)); then
                qm_wait_failed "the test's time ($qm_time s) ran out waiting for $what"
            fi
            qm_wait_failed "waited $limit s for $what"
        fi
        sleep 0.1
    done
}
qm_wait_failed() {
    if [ -s "$work/check.err" ]; then
        report "== the last complaints of the check"
        tail -n 5 "$work/check.err" >&"$qm_report"
    fi
    qm_report_failure "$1" "$(qm_where 2)"
    exit 1
}

# The seconds left of the test's own time, for a tool that waits by itself.
time_left() { echo $((qm_deadline > SECONDS ? qm_deadline - SECONDS : 1)); }

qm_display_known() {
    grep -q '^[0-9]' "$work/display" 2>/dev/null && return 0
    if ! alive "$xvfb_pid"; then
        cat "$work/xvfb.log" >&"$qm_report"
        skip "no X server: Xvfb could not be started here"
    fi
    return 1
}

# Starts Xvfb on a free display and exports DISPLAY, then the session and accessibility buses a
# desktop has; skips the test where no X server can be started. The server never resets: by
# default it does when its last client leaves, and hangs up on whoever connects meanwhile (the
# program, right after the check below). It ends by SIGTERM, taking its socket and lock file in
# /tmp/.X11-unix and /tmp, the places X servers agree on, with it.
start_xvfb() {
    command -v Xvfb >/dev/null || skip "no X server: Xvfb is not installed (Debian package xvfb)"
    command -v xdotool >/dev/null || skip "xdotool is not installed (Debian package xdotool)"
    # QM_SCREEN (WIDTHxHEIGHT) gives the screen another size.
    Xvfb -displayfd 3 -screen 0 "${QM_SCREEN:-1280x1500}x24" -nolisten tcp -noreset \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    bus_pids+=("$xvfb_pid")
    wait_until "Xvfb to report its display" "$PATIENCE" qm_display_known
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
    xdotool getdisplaygeometry >/dev/null || skip "no X server: display $DISPLAY does not answer"
    start_accessibility_bus
}

qm_bus_has() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner "string:$1" | grep 'boolean true' >/dev/null
}

# A session bus of the test's own and, on it, the accessibility bus with accessibility turned
# on, as a desktop with a screen reader has it: Qt then shows its widgets on that bus, where
# atspi.py finds them.
start_accessibility_bus() {
    local launcher=/usr/libexec/at-spi-bus-launcher
    command -v dbus-daemon >/dev/null ||
        skip "dbus-daemon is not installed (Debian package dbus-daemon)"
    [ -x "$launcher" ] || skip "no accessibility bus: at-spi2-core is not installed"
    /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
        skip "no accessibility bindings: python3-gi and gir1.2-atspi-2.0 are not installed"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus/session"
    dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" \
        >"$work/session-bus.log" 2>&1 &
    bus_pids+=($!)
    wait_until "the session bus" "$PATIENCE" qm_bus_has org.freedesktop.DBus
    "$launcher" --launch-immediately --a11y=1 >"$work/accessibility-bus.log" 2>&1 &
    bus_pids+=($!)
    wait_until "the accessibility bus" "$PATIENCE" qm_bus_has org.a11y.Bus
}

# Starts openbox on the test's X server, so that windows are placed, framed and given the
# focus as on a desktop; skips the test where it is not installed.
start_window_manager() {
    command -v openbox >/dev/null || skip "no window manager: openbox is not installed (Debian package openbox)"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    started_pids+=("$wm_pid")
    # Desktops are a window manager's: xdotool counts them once openbox manages the screen.
    wait_until "openbox to manage the screen" "$PATIENCE" qm_screen_managed
}
# start_on_desktop RUN: the test's X server, openbox on it, and the packaged program started as
# RUN in the test's folder; sets window to its main window.
start_on_desktop() {
    start_xvfb
    start_window_manager
    echo "X server on display $DISPLAY, managed by openbox"
    start_program "$1" "$work" "$program"
    window=$(main_window)
}
qm_screen_managed() {
    xdotool get_num_desktops >/dev/null 2>&1 && return 0
    if ! alive "$wm_pid"; then
        cat "$work/openbox.log" >&"$qm_report"
        fail "openbox ended before it managed the screen"
    fi
    # Shown with a failure: what openbox said so far.
    cat "$work/openbox.log" >&2
    return 1
}

# start_program RUN CWD COMMAND...: runs COMMAND in CWD with a clean environment of its own,
# console in $work/RUN.out; sets program_pid. The program's data folder is left to follow
# from its home, as on a desktop that sets none.
start_program() {
    local run=$1 cwd=$2
    shift 2
    current_run=$run
    local desktop=()
    [ -n "${QT_QPA_PLATFORM:-}" ] && desktop+=("QT_QPA_PLATFORM=$QT_QPA_PLATFORM")
    [ -n "${DISPLAY:-}" ] && desktop+=("DISPLAY=$DISPLAY")
    # A desktop's scaling, as a desktop session sets it.
    [ -n "${QT_SCALE_FACTOR:-}" ] && desktop+=("QT_SCALE_FACTOR=$QT_SCALE_FACTOR")
    [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] &&
        desktop+=("DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS")
    (cd "$cwd" && exec env -i PATH="$PATH" LANG=C.UTF-8 HOME="$work/home" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
        XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/runtime" \
        TMPDIR="${RUN_TMPDIR:-$work/tmp}" "${desktop[@]}" \
        QUILLMERE_DB_LOCATION="$db" QUILLMERE_ADMIN_PASSWORD="$password" \
        QUILLMERE_ADMIN_EMAIL=admin@example.com \
        "$@" >"$work/$run.out" 2>"$work/$run.err") &
    program_pid=$!
    program_running=1
    started_pids+=("$program_pid")
}

console_has() { grep -qF -- "$2" "$work/$1.out"; }

# wait_for_line RUN TEXT [SECONDS]: waits until the run's console holds a line with TEXT.
wait_for_line() {
    wait_until "the console of run '$1' to show \"$2\"" "${3:-$PATIENCE}" console_has "$1" "$2"
}

# console_count RUN TEXT: how many lines of the run's console start with TEXT.
console_count() { grep -c -- "^$2" "$work/$1.out" || true; }
console_count_reaches() { [ "$(console_count "$1" "$2")" -ge "$3" ]; }

# process_idle PID: the process's main thread waits in its event loop, blocked in poll over
# more than one descriptor (a wait for one X reply polls one): it has handled every event so far.
process_idle() {
    local call nfds
    read -r call _ nfds _ <"/proc/$1/syscall" 2>/dev/null || return 1
    { [ "$call" = 7 ] || [ "$call" = 271 ]; } && ((nfds > 1))
}
program_idle() { process_idle "$program_pid"; }

# wait_for_idle WHAT: waits until the program has handled what it was given and waits for
# events again.
wait_for_idle() { wait_until "the program to settle $1" "$PATIENCE" program_idle; }

# wait_for_exit [SECONDS]: waits for the program to end; sets exit_status.
wait_for_exit() {
    wait_until "the program to end" "${1:-$PATIENCE}" qm_ended
    exit_status=0
    wait "$program_pid" || exit_status=$?
    program_running=""
}
qm_ended() { ! alive "$program_pid"; }

# find_window TITLE: prints the id of the program's visible window with exactly that title;
# fails when there is none.
find_window() {
    local id
    id=$(xdotool search --all --onlyvisible --pid "$program_pid" --name "^$1\$" 2>/dev/null |
        head -n 1) || true
    [ -n "$id" ] && echo "$id"
}
qm_window_found() { found_window=$(find_window "$1"); }
no_window() { [ -z "$(find_window "$1" || true)" ]; }

# window_titled TITLE [SECONDS]: waits for the program's window with that title; prints its id.
window_titled() {
    wait_until "a window titled \"$1\"" "${2:-$PATIENCE}" qm_window_found "$1"
    echo "$found_window"
}

# wait_for_no_window TITLE: waits until the program shows no window with that title.
wait_for_no_window() {
    wait_until "the window titled \"$1\" to close" "${2:-$PATIENCE}" no_window "$1"
}

# The program's visible main window.
main_window() { window_titled Quillmere; }

# Keyboard focus on a window: the focus is asked for again until the X server has given it, as
# a window being mapped or framed cannot take it yet. activate_window asks the window manager.
qm_focus_on() {
    xdotool "$1" "$2" 2>/dev/null || true
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$2" ]
}
focus_window() {
    wait_until "the keyboard focus in window $1" "$PATIENCE" qm_focus_on windowfocus "$1"
}
activate_window() {
    wait_until "window $1 to be activated" "$PATIENCE" qm_focus_on windowactivate "$1"
}

# The program's widgets as its accessibility interface shows them (tests/e2e/atspi.py).
# widget ARGUMENTS...: prints what atspi.py find prints for the program's widgets; fails when
# none matches.
widget() { /usr/bin/python3 "$atspi_tool" find --pid "$program_pid" "$@"; }
accessible_tree() { /usr/bin/python3 "$atspi_tool" tree --pid "$program_pid" "$@"; }
qm_widget_found() { found_widget=$(widget "$@"); }

# wait_for_widget WHAT ARGUMENTS...: waits until a widget matches; sets found_widget to what
# atspi.py printed for it (by default its screen extents, "X Y WIDTH HEIGHT").
wait_for_widget() {
    local what=$1
    shift
    wait_until "$what" "$PATIENCE" qm_widget_found "$@"
}

# wait_for_focus WHAT ARGUMENTS...: waits until the widget that matches has the keyboard focus.
wait_for_focus() {
    local what=$1
    shift
    wait_for_widget "the focus on $what" --state focused "$@"
}

# focused_widget: role, name and extents of the innermost widget with the keyboard focus.
focused_widget() { widget --state focused --all --print role,name,extents | tail -n 1; }

# click_widget WHAT TITLE REPEAT ARGUMENTS...: REPEAT left clicks (2, a double click) in the
# middle of the shown widget that matches, in the window with that title.
click_widget() {
    local what=$1 title=$2 repeat=$3 x y w h
    shift 3
    wait_for_widget "$what" --window "$title" "$@"
    read -r x y w h <<<"$found_widget"
    xdotool mousemove $((x + w / 2)) $((y + h / 2)) click --repeat "$repeat" --delay 80 1
}

# Signs in as the administrator with the keyboard alone: the user-name entry has the focus and
# starts holding "admin", so its text is selected and typed over.
sign_in() {
    local window=$1
    focus_window "$window"
    wait_for_focus "the user-name entry" --window Quillmere --role text
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 admin
    xdotool key Tab
    wait_for_focus "the password entry" --window Quillmere --role "password text"
    xdotool type --delay 20 "$password"
    xdotool key Tab
    wait_for_focus "the Login button" --window Quillmere --role "push button" --name Login
    xdotool key space
    wait_for_line "$current_run" '"employee_name":"admin"'
}

# press_on_home BUTTON TABS: from the home menu, which opens with "Import data" holding the
# focus, TABS presses of Tab move the focus to BUTTON ("Add Data" is 1 away, "Query" 2), and
# space presses it.
press_on_home() {
    local button=$1 tabs=$2 i
    wait_for_widget "the home menu's \"$button\"" --window Quillmere --role "push button" \
        --name "$button"
    for ((i = 0; i < tabs; ++i)); do
        xdotool key Tab
    done
    wait_for_focus "\"$button\"" --window Quillmere --role "push button" --name "$button"
    xdotool key space
}

open_list_page() {
    press_on_home Query 2
    wait_for_line "$current_run" "querydata"
}

# table_rows: the number of rows the list page's table shows.
table_rows() { widget --window Quillmere --role tree --print rows; }
qm_table_holds() { [ "$(table_rows)" = "$1" ]; }

# wait_for_rows COUNT [SECONDS]: waits until the table shows COUNT rows, which it does once the
# list page's seeder is done (each of its inserts commits on its own, so a slow disk takes a
# while), then checks that the store holds as many.
wait_for_rows() {
    wait_until "the table to show $1 rows" "${2:-$PATIENCE}" qm_table_holds "$1"
    local stored
    stored=$(row_count)
    [ "$stored" = "$1" ] || fail "the table shows $1 rows, the store holds $stored"
}

close_main_window() {
    "${QM_CLOSE_WINDOW:?}" "$1" || fail "the close request was not delivered"
}

# sql STATEMENT: runs it on the program's database, waiting for the program's locks as long as
# the test's time allows (the seeder and an import commit one row at a time).
sql() {
    sqlite3 -batch -noheader -cmd ".timeout $(($(time_left) * 1000))" "$db" "$1"
}

row_count() {
    sql 'SELECT count(*) FROM employees;'
}

# Nothing at all left in the temporary folder the program was given.
expect_clean_tmpdir() {
    local left
    left=$(ls -A "${1:-$work/tmp}")
    [ -z "$left" ] || fail "left behind in the temporary folder: $left"
}

expect_no_password_in_console() {
    ! grep -qF -- "$password" "$work/$1.out" || fail "the console of run '$1' shows the password"
}
