#!/usr/bin/env bash
# The packaged program started with standard input, output or error closed (`quillmere >&-`),
# on a real X server: the display's connection must not take the closed number, or the console
# trace would be written into it and the program would wait for the server for ever. The window
# appears, the database is made, and SIGTERM ends the program as usual, leaving nothing behind.
source "$(dirname "$0")/lib.sh"
start_xvfb
echo "X server on display $DISPLAY"

for closed in 0 1 2; do
    step "descriptor $closed closed"
    start_program "closed$closed" "$work" bash -c "exec \"\$0\" $closed>&-" "$program"
    main_window >/dev/null
    [ "$(sql 'SELECT count(*) FROM employees WHERE employee_id = 1;')" = 1 ] ||
        fail "descriptor $closed closed: no administrator row was stored"
    kill -s TERM "$program_pid"
    wait_for_exit
    echo "descriptor $closed closed: status $exit_status"
    [ "$exit_status" = 143 ] ||
        fail "descriptor $closed closed: SIGTERM should end the program with 143"
    expect_clean_tmpdir
    ! grep -qF DATABASELOCATION "$db" ||
        fail "descriptor $closed closed: the trace went into the database"
    rm -f "$db"
done
echo "PASS"
