#!/usr/bin/env bash
# A temporary folder that is missing, read-only, full, or nearly full (room for part of the
# first data file): the program says that it cannot unpack its data files, with the system's
# reason, still starts, and leaves nothing behind. Argument: missing, read-only, full or
# nearly-full. The last three mount a small tmpfs in a private user and mount namespace.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY
case=${1:?missing, read-only or full}
target="$work/tmp/target"
mkdir -p "$target"

case $case in
missing)
    RUN_TMPDIR="$work/tmp/no-such-folder" start_program run "$work" "$program"
    ;;
read-only | full | nearly-full)
    unshare -rm true 2>/dev/null || skip "cannot make a private mount namespace here (unshare -rm)"
    # The tmpfs's options and how many of its bytes a filler takes first; nearly full leaves 8 KiB
    # for the 12 KiB database.db, the first file unpacked.
    case $case in
    read-only) options=ro,size=64k filler=0 ;;
    full) options=size=4k filler=4096 ;;
    nearly-full) options=size=64k filler=57344 ;;
    esac
    # Inside the namespace: mount, fill, run the program, then list what it left.
    inner='mount -t tmpfs -o "$1" tmpfs "$2" || exit 90
           [ "$3" -gt 0 ] && { head -c "$3" /dev/zero > "$2/filler" 2>/dev/null || true; }
           "$4" & echo $! > "$5.pid"; wait $!; echo $? > "$5.status"; ls -A "$2" > "$5.left"'
    RUN_TMPDIR="$target" start_program run "$work" \
        unshare -rm sh -c "$inner" sh "$options" "$target" "$filler" "$program" "$work/inner"
    ;;
*)
    fail "unknown case $case"
    ;;
esac

wait_for_line run "Cannot unpack the data files into"
grep -F "Cannot unpack the data files into" "$work/run.out"
wait_for_line run "Database created successfully"
if [ "$case" = missing ] && ls -d /quillmere-* >/dev/null 2>&1; then
    fail "the data files were unpacked at the file system's root instead"
fi
if [ "$case" = missing ]; then
    kill -TERM "$program_pid"
    wait_for_exit
    [ "$exit_status" = 143 ] || fail "SIGTERM should end the program with 143, not $exit_status"
    [ ! -e "$work/tmp/no-such-folder" ] || fail "the missing temporary folder was created"
else
    kill -TERM "$(cat "$work/inner.pid")"
    wait_for_exit
    [ "$(cat "$work/inner.status")" = 143 ] || fail "SIGTERM should end the program with 143"
    left=$(grep -v '^filler$' "$work/inner.left" || true)
    [ -z "$left" ] || fail "left behind in the temporary folder: $left"
fi
case $case in
missing) reason="No such folder" ;;
read-only) reason="Read-only file system" ;;
full | nearly-full) reason="No space left on device" ;;
esac
grep -qF "$reason" "$work/run.out" || fail "the console line does not say \"$reason\""
echo "PASS"
