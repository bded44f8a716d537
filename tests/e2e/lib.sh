# Shared steps of the end-to-end tests: a private work folder, an X server of the test's own,
# and the packaged program started with its own database, home and temporary folders.
# Sourced by the test scripts; ctest passes QM_PROGRAM, QM_SOURCE_ROOT and QM_CLOSE_WINDOW.
set -euo pipefail

readonly SKIP_CODE=77
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-e2e-XXXXXX")
started_pids=()
program_pid=""
program=${QM_PROGRAM:?QM_PROGRAM names the packaged program}
db="$work/data/database.db"
password="e2e-secret-$$"
mkdir -p "$work/data" "$work/tmp" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

end_started() {
    local pid
    for pid in "${started_pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap end_started EXIT

step() { echo "-- $*"; }
skip() {
    echo "SKIP: $*"
    exit "$SKIP_CODE"
}
show_run() {
    local run=$1
    echo "== console of run '$run' (last 40 lines)"
    tail -n 40 "$work/$run.out" 2>/dev/null || true
    echo "== standard error of run '$run' (last 20 lines)"
    tail -n 20 "$work/$run.err" 2>/dev/null || true
}
fail() {
    echo "FAIL: $*"
    [ -n "${current_run:-}" ] && show_run "$current_run"
    exit 1
}

# Running and not yet a zombie.
alive() {
    # The stat line is read once: a process that ends between two reads is not alive.
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$stat" ] && ! [[ $stat =~ ^[0-9]+\ \(.*\)\ Z ]]
}

# Starts Xvfb on a free display and exports DISPLAY; skips the test where none can be started.
start_xvfb() {
    command -v Xvfb >/dev/null || skip "no X server: Xvfb is not installed (Debian package xvfb)"
    command -v xdotool >/dev/null || skip "xdotool is not installed (Debian package xdotool)"
    # QM_SCREEN (WIDTHxHEIGHT) gives the screen another size.
    Xvfb -displayfd 3 -screen 0 "${QM_SCREEN:-1280x1500}x24" -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    started_pids+=("$xvfb_pid")
    local i
    for ((i = 0; i < 100; ++i)); do
        grep -q '^[0-9]' "$work/display" 2>/dev/null && break
        if ! alive "$xvfb_pid"; then
            cat "$work/xvfb.log"
            skip "no X server: Xvfb could not be started here"
        fi
        sleep 0.1
    done
    grep -q '^[0-9]' "$work/display" || skip "no X server: Xvfb reported no display within 10 s"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
    xdotool getdisplaygeometry >/dev/null || skip "no X server: display $DISPLAY does not answer"
}

# Starts openbox on the test's X server, so that windows are placed, framed and given the
# focus as on a desktop; skips the test where it is not installed.
start_window_manager() {
    command -v openbox >/dev/null || skip "no window manager: openbox is not installed (Debian package openbox)"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    local wm_pid=$! i
    started_pids+=("$wm_pid")
    # Desktops are a window manager's: xdotool counts them once openbox manages the screen.
    for ((i = 0; i < 100; ++i)); do
        xdotool get_num_desktops >/dev/null 2>&1 && return 0
        alive "$wm_pid" || break
        sleep 0.1
    done
    cat "$work/openbox.log"
    fail "openbox did not start managing the screen"
}

# start_program RUN CWD COMMAND...: runs COMMAND in CWD with a clean environment of its own,
# console in $work/RUN.out; sets program_pid.
start_program() {
    local run=$1 cwd=$2
    shift 2
    current_run=$run
    local platform=()
    [ -n "${QT_QPA_PLATFORM:-}" ] && platform=("QT_QPA_PLATFORM=$QT_QPA_PLATFORM")
    (cd "$cwd" && exec env -i PATH="$PATH" LANG=C.UTF-8 HOME="$work/home" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
        TMPDIR="${RUN_TMPDIR:-$work/tmp}" ${DISPLAY:+DISPLAY="$DISPLAY"} "${platform[@]}" \
        QUILLMERE_DB_LOCATION="$db" QUILLMERE_ADMIN_PASSWORD="$password" \
        QUILLMERE_ADMIN_EMAIL=admin@example.com \
        "$@" >"$work/$run.out" 2>"$work/$run.err") &
    program_pid=$!
    started_pids+=("$program_pid")
}

# wait_for_line RUN TEXT [SECONDS]: waits until the run's console holds a line with TEXT.
wait_for_line() {
    local file="$work/$1.out" text=$2 limit=${3:-20} i
    for ((i = 0; i < limit * 10; ++i)); do
        grep -qF -- "$text" "$file" && return 0
        alive "$program_pid" || break
        sleep 0.1
    done
    grep -qF -- "$text" "$file" && return 0
    fail "the console never showed \"$text\""
}

# wait_for_exit [SECONDS]: waits for the program to end; sets exit_status.
wait_for_exit() {
    local limit=${1:-20} i
    for ((i = 0; i < limit * 10; ++i)); do
        alive "$program_pid" || break
        sleep 0.1
    done
    alive "$program_pid" && fail "the program was still running after $limit s"
    set +e
    wait "$program_pid"
    exit_status=$?
    set -e
}

# The program's visible main window.
# window_titled TITLE [TRIES]: the id of the program's visible window with exactly that title,
# waiting up to TRIES tenths of a second for it.
window_titled() {
    local i id
    for ((i = 0; i < ${2:-200}; ++i)); do
        id=$(xdotool search --all --onlyvisible --pid "$program_pid" --name "^$1\$" 2>/dev/null |
            head -n 1 || true)
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        alive "$program_pid" || break
        sleep 0.1
    done
    fail "no window titled $1 appeared"
}

main_window() { window_titled Quillmere; }

# Signs in as the administrator with the keyboard alone: the user-name entry has the focus and
# starts holding "admin", so its text is selected and typed over.
sign_in() {
    local window=$1
    xdotool windowfocus --sync "$window"
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 20 admin
    xdotool key Tab
    xdotool type --delay 20 "$password"
    xdotool key Tab space
    wait_for_line "$current_run" '"employee_name":"admin"'
}

# From the home menu, which opens with "Import data" holding the focus: Tab goes through
# "Add Data" to "Query"; space presses it.
open_list_page() {
    xdotool key --delay 50 Tab Tab space
    wait_for_line "$current_run" "querydata"
}

# wait_for_rows COUNT [SECONDS]: waits until the table holds COUNT rows (the list page's seeder
# commits each of its inserts on its own, so a slow disk takes a while).
wait_for_rows() {
    local want=$1 limit=${2:-120} i rows=""
    for ((i = 0; i < limit * 10; ++i)); do
        rows=$(row_count)
        [ "$rows" = "$want" ] && return 0
        alive "$program_pid" || break
        sleep 0.1
    done
    fail "the table holds $rows rows, not $want"
}

# Until the list page's sample inserts are done: their progress dialog, titled "Query", has
# gone (the user's clicks and keys wait for it).
wait_for_sample_inserts() {
    local i
    for ((i = 0; i < 1200; ++i)); do
        xdotool search --all --onlyvisible --pid "$program_pid" --name '^Query$' >/dev/null 2>&1 ||
            return 0
        alive "$program_pid" || break
        sleep 0.1
    done
    fail "the sample inserts' progress dialog was still up after 120 s"
}

close_main_window() {
    "${QM_CLOSE_WINDOW:?}" "$1" || fail "the close request was not delivered"
}

sql() {
    sqlite3 -batch -noheader -cmd '.timeout 5000' "$db" "$1"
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
