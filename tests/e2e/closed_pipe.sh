#!/usr/bin/env bash
# The packaged program writing its console trace into a pipe whose reader has gone: as
# `quillmere | head -n 1`, and with the reader gone before the first line. The program neither
# ends nor stalls, the administrator row is stored, and SIGTERM ends it as usual. No display.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY

# admin_stored: the database holds the administrator row (it cannot say so on its console).
admin_stored() {
    [ -e "$db" ] && [ "$(sql 'SELECT count(*) FROM employees WHERE employee_id = 1;')" = 1 ]
}
# expect_running_with_admin RUN: the administrator row appears and the program keeps running
# once it has written all its start-up lines and waits for events.
expect_running_with_admin() {
    wait_until "run '$1' to store the administrator row" "$PATIENCE" admin_stored
    wait_for_idle "after its start"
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
# The program starts once the reader has ended.
start_program closed "$work" bash -c 'exec > >(head -n 0); wait $!; exec "$0"' "$program"
expect_running_with_admin closed
echo "PASS"
