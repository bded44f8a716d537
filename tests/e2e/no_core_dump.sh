#!/usr/bin/env bash
# Secrets stay off the disk: under a umask of 000 the unpacked data files are their owner's
# alone, and a crash under `ulimit -c unlimited` leaves no core file, which would hold the
# administrator's password and every SSN the program read. No display is needed.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY

step "umask 000, core files of any size allowed"
umask 000
start_program crash "$work" bash -c 'ulimit -c unlimited && exec "$0"' "$program"
wait_for_line crash "Database created successfully"
unpacked=$(ls -d "$work"/tmp/quillmere-* 2>/dev/null || true)
[ -n "$unpacked" ] || fail "no unpack folder in the temporary folder"
for file in database.db names.txt positions.txt; do
    mode=$(stat -c %a "$unpacked/$file")
    echo "$file: $mode"
    [ "$mode" = 600 ] || fail "the unpacked $file has mode $mode, not 600"
done
limit=$(awk '/^Max core file size/ { print $5, $6 }' "/proc/$program_pid/limits")
echo "core file size limit (soft, hard): $limit"
[ "$limit" = "0 0" ] || fail "the program allows core files: $limit"

step "a crash"
pattern=$(cat /proc/sys/kernel/core_pattern)
echo "core_pattern: $pattern"
kill -s SEGV "$program_pid"
wait_for_exit
echo "status $exit_status"
[ "$exit_status" = 139 ] || fail "SIGSEGV should end the program with 139, not $exit_status"
case $pattern in
/* | '|'*)
    echo "core files go to $pattern here, outside this test's folders: only the limit is checked"
    ;;
*)
    # A relative pattern names a file in the program's working directory, its unpack folder.
    cores=$(find "$work" -name "${pattern%%%*}*" -type f)
    [ -z "$cores" ] || fail "the crash left a core file: $cores"
    ;;
esac
echo "PASS"
