#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT end the packaged program as a window close does: the unpack
# folder goes, and the sender sees the process end by that signal. No display is needed.
source "$(dirname "$0")/lib.sh"
# Job control, so that a background program keeps SIGINT instead of ignoring it.
set -m
export QT_QPA_PLATFORM=offscreen
unset DISPLAY

for signal in TERM HUP INT; do
    step "SIG$signal"
    start_program "sig$signal" "$work" "$program"
    wait_for_line "sig$signal" "Database created successfully"
    unpacked=$(ls -d "$work"/tmp/quillmere-* 2>/dev/null || true)
    [ -n "$unpacked" ] || fail "no unpack folder in the temporary folder"
    [ "$(stat -c %a "$unpacked")" = 700 ] || fail "the unpack folder is not private"
    cmp "$unpacked/database.db" "$QM_SOURCE_ROOT/database/database.db"
    cmp "$unpacked/names.txt" "$QM_SOURCE_ROOT/txt_files/names.txt"
    cmp "$unpacked/positions.txt" "$QM_SOURCE_ROOT/txt_files/positions.txt"
    kill -s "$signal" "$program_pid"
    wait_for_exit
    expected=$((128 + $(kill -l "$signal")))
    echo "SIG$signal: status $exit_status"
    [ "$exit_status" = "$expected" ] || fail "SIG$signal should end the program with $expected"
    expect_clean_tmpdir
done
step "SIGINT ignored by whoever started the program (as nohup does) stays ignored"
start_program ignored "$work" bash -c "trap '' INT; exec \"\$0\"" "$program"
wait_for_line ignored "Database created successfully"
kill -s INT "$program_pid"
alive "$program_pid" || fail "an ignored SIGINT ended the program"
# SIGTERM right after: a SIGINT the program had caught would be handled first (the lower
# signal), and the program would end with 130.
kill -s TERM "$program_pid"
wait_for_exit
[ "$exit_status" != 130 ] || fail "an ignored SIGINT ended the program"
[ "$exit_status" = 143 ] || fail "SIGTERM should end the program with 143, not $exit_status"
expect_clean_tmpdir
echo "PASS"
