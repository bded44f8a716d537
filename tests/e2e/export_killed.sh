#!/usr/bin/env bash
# An export of 300,000 employees killed with SIGKILL while its file is being written, on a real
# X server with a window manager: the file it writes is private (0600) while it is written, even
# over a file of mode 0644, and once the program is gone its folder holds the earlier export as
# it was, or the new one complete, and nothing else: nothing half-written with passwords and
# SSNs is left beside it.
source "$(dirname "$0")/lib.sh"
readonly rows=300000

step "a register of $rows employees, and an earlier export of mode 0644"
"${QM_MAKE_DATABASE:?}" "$db" >/dev/null
# Values of realistic length, about a tenth of their bytes beyond ASCII; identifiers 2 to 502
# are taken, so the list page's seeder adds nothing.
sql "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i <= $rows)
     INSERT INTO employees SELECT i, 'Person ' || i || ' Zoë Ångström', 'pw-' || i || '-sécret',
         'Clérk of the Régister', printf('%02d-%03d-%04d', i % 100, i % 1000, i % 10000),
         i || ' Straße, Göteborg', 'person' || i || '@example.com', '(123) 456-7890',
         'Filing, typing and the café' FROM n;"
mkdir -p "$work/exports"
target="$work/exports/register.dat"
printf 'an earlier export\n' >"$target"
chmod 644 "$target"

start_on_desktop export
wait_for_line export "Database created successfully"
sign_in "$window"
open_list_page

# export_to_target: presses the focused Export button, names the target in the save chooser and
# answers yes to its question before it replaces the file.
export_to_target() {
    xdotool key space
    window_titled "Save As" >/dev/null
    wait_for_focus "the file name entry of the save chooser" --window "Save As" --role text
    xdotool type --delay 20 "$target"
    xdotool key Return
    wait_until "the chooser's question before it replaces register.dat" "$PATIENCE" asked_to_replace
    xdotool key alt+y
}
# The question is a second window with the chooser's title.
asked_to_replace() {
    [ "$(xdotool search --all --onlyvisible --pid "$program_pid" --name '^Save As$' 2>/dev/null |
        wc -l)" -ge 2 ]
}

# opened_for_writing FD: whether the program's descriptor FD was opened to write (a chooser
# may open a file to read it).
opened_for_writing() {
    local key value
    while read -r key value; do
        [ "$key" = flags: ] && (((8#$value & 3) != 0)) && return 0
    done <"/proc/$program_pid/fdinfo/$1"
    return 1
}

# writing_descriptor EXPORTS: the number of the descriptor on which the program writes a file of
# the export folder, once it has one; nothing, and status 1, once the console shows more than
# EXPORTS exports written, or the program is gone.
writing_descriptor() {
    local line
    while alive "$program_pid"; do
        while read -r line; do
            if [[ $line =~ \ ([0-9]+)\ -\>\ "$work/exports/" ]] &&
                opened_for_writing "${BASH_REMATCH[1]}" 2>/dev/null; then
                echo "${BASH_REMATCH[1]}"
                return 0
            fi
        done < <(ls -l "/proc/$program_pid/fd" 2>/dev/null || true)
        console_count_reaches export "Exported file successfully" $(($1 + 1)) && return 1
    done
    return 1
}

step "every employee found by a search"
# The list page opens with the search entry holding the focus; from there, backwards past
# Log Out, Delete and Reverse, four steps reach the Export button, which then offers the rows
# found.
wait_for_focus "the search entry" --window Quillmere --role text
xdotool type --delay 20 "Person"
wait_for_widget "the Export button offering the rows found" --window Quillmere \
    --role "push button" --name "Export All $rows Highlighted"
xdotool key --delay 50 shift+Tab shift+Tab shift+Tab shift+Tab
wait_for_focus "the Export button" --window Quillmere --role "push button" \
    --name "Export All $rows Highlighted"

step "an export stopped while its file is open"
# The program is stopped (SIGSTOP) as soon as it has the file open and then looked at; an export
# that ends before that is simply done again.
fd=""
for ((attempt = 1; attempt <= 5; ++attempt)); do
    before=$(sha256sum <"$target")
    exports=$(console_count export "Exported file successfully")
    export_to_target
    fd=$(writing_descriptor "$exports") || { fd="" && continue; }
    kill -STOP "$program_pid"
    file=$(readlink "/proc/$program_pid/fd/$fd" || true)
    [[ $file == "$work/exports/"* ]] && break
    fd=""
    kill -CONT "$program_pid"
    wait_until "export $attempt to be written" "$PATIENCE" \
        console_count_reaches export "Exported file successfully" $((exports + 1))
    activate_window "$window"
    wait_for_focus "the Export button" --window Quillmere --role "push button" \
        --name "Export All $rows Highlighted"
done
[ -n "$fd" ] || fail "five exports ended before the program could be stopped while one was written"
mode=$(stat -L -c %a "/proc/$program_pid/fd/$fd")
echo "stopped on attempt $attempt, writing $file, of mode $mode"
# Until it has the target's name, the file is its owner's alone.
[[ $file == "$target" ]] || [ "$mode" = 600 ] ||
    fail "the file being written has mode $mode, not 600"

step "SIGKILL"
kill -KILL "$program_pid"
wait_for_exit
[ "$exit_status" = 137 ] || fail "SIGKILL should end the program with 137, not $exit_status"
left=$(ls -A "$work/exports")
echo "the export folder holds: $left"
[ "$left" = register.dat ] || fail "the export folder holds more than register.dat: $left"
if [ "$(sha256sum <"$target")" = "$before" ]; then
    echo "register.dat is the earlier export, unchanged"
else
    dump=$("${QM_RECORDS_TOOL:?}" dump "$target") ||
        fail "register.dat is neither the earlier export nor readable"
    count=$(grep -c '^  \[' <<<"$dump" || true)
    [ "$count" = "$rows" ] || fail "register.dat holds $count records, not $rows"
    [ "$(stat -c %a "$target")" = 644 ] ||
        fail "the new register.dat did not take the earlier file's mode"
    echo "register.dat is the new export, complete"
fi
echo "PASS"
