#!/usr/bin/env bash
# The packaged program writing its console trace into a pipe whose reader has gone: as
# `quillmere | head -n 1`, and with the reader gone before the first line. The program neither
# ends nor stalls, the administrator row is stored, and SIGTERM ends it as usual. No display.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY

# expect_running_with_admin RUN: the administrator row appears and the program keeps running.
expect_running_with_admin() {
    local i admin=""
    for ((i = 0; i < 200; ++i)); do
        admin=$(sql 'SELECT count(*) FROM employees WHERE employee_id = 1;' 2>/dev/null || true)
        [ "$admin" = 1 ] && break
        alive "$program_pid" || break
        sleep 0.1
    done
    [ "$admin" = 1 ] || fail "run '$1': no administrator row was stored"
    sleep 1
    alive "$program_pid" || fail "run '$1': the program ended when its standard output closed"
    kill -s TERM "$program_pid"
    wait_for_exit
    echo "run '$1': status $exit_status"
    [ "$exit_status" = 143 ] || fail "run '$1': SIGTERM should end the program with 143"
    expect_clean_tmpdir
    rm -f "$db"
}

step "quillmere | head -n 1"
start_program head "$work" bash -c 'exec > >(head -n 1 >"$1"); exec "$0"' "$program" \
    "$work/first.line"
expect_running_with_admin head
grep -q '^DATABASELOCATION ' "$work/first.line" || fail "head did not read the first line"

step "standard output closed by its reader before the program starts"
start_program closed "$work" bash -c 'exec > >(head -n 0); sleep 0.5; exec "$0"' "$program"
expect_running_with_admin closed
echo "PASS"
