#!/usr/bin/env bash
# A packaged run killed with SIGKILL leaves its unpack folder behind; the next start removes
# it, but never the folder of a run that still lives, nor folders that only look alike.
# No display is needed.
source "$(dirname "$0")/lib.sh"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY

unpack_folders() { ls -d "$work"/tmp/quillmere-* 2>/dev/null || true; }

step "a run killed with SIGKILL leaves its folder"
start_program killed "$work" "$program"
wait_for_line killed "Database created successfully"
stale=$(unpack_folders)
[ -n "$stale" ] && [ -d "$stale" ] || fail "no unpack folder in the temporary folder"
kill -KILL "$program_pid"
wait_for_exit
[ -d "$stale" ] || fail "the killed run's folder is already gone"

step "folders that only look alike"
# No lock file: not provably a run's folder.
mkdir -m 700 "$work/tmp/quillmere-NoLock"
echo kept >"$work/tmp/quillmere-NoLock/names.txt"
# A copy of the stale folder with a file the program never writes.
cp -a "$stale" "$work/tmp/quillmere-Extra1"
echo kept >"$work/tmp/quillmere-Extra1/notes.txt"
foreign="$work/tmp/quillmere-NoLock $work/tmp/quillmere-Extra1"

step "the next start removes the stale folder"
start_program live "$work" "$program"
wait_for_line live "Database created successfully"
live_pid=$program_pid
[ ! -e "$stale" ] || fail "the killed run's folder is still there"
for folder in $foreign; do
    [ -d "$folder" ] || fail "$folder was removed"
done
live_folder=""
for folder in $(unpack_folders); do
    case " $foreign " in *" $folder "*) ;; *) live_folder=$folder ;; esac
done
[ -n "$live_folder" ] || fail "the live run has no unpack folder"

step "another start while that run lives leaves its folder"
start_program second "$work" "$program"
wait_for_line second "Database created successfully"
[ -d "$live_folder" ] || fail "the live run's folder was removed by another start"
cmp "$live_folder/names.txt" "$QM_SOURCE_ROOT/txt_files/names.txt" ||
    fail "the live run's data files changed"
kill -TERM "$program_pid"
wait_for_exit
[ "$exit_status" = 143 ] || fail "SIGTERM should end the second run with 143, not $exit_status"
program_pid=$live_pid
kill -TERM "$program_pid"
wait_for_exit
[ "$exit_status" = 143 ] || fail "SIGTERM should end the live run with 143, not $exit_status"

left=$(ls -A "$work/tmp" | sort | tr '\n' ' ')
[ "$left" = "quillmere-Extra1 quillmere-NoLock " ] || fail "the temporary folder holds: $left"
[ "$(cat "$work/tmp/quillmere-NoLock/names.txt")" = kept ] || fail "a foreign file changed"
echo "PASS"
