#!/usr/bin/env bash
# The program on a desktop: a real X server with a window manager, the pointer and Qt's own file
# dialogs. On the list page a row is selected with the pointer, its Export Selected is cancelled
# in the save chooser, and the next Export writes that row and no other. Then a window made
# smaller than the Add Data form keeps the size it was given.
source "$(dirname "$0")/lib.sh"
records_tool=${QM_RECORDS_TOOL:?QM_RECORDS_TOOL names quillmere-records}

# highlighted_rows WINDOW: the first and last pixel line, in window pixels, of the tallest band
# drawn in the selection's colour (a strong blue) down the window's middle, when that band is at
# least 20 lines high: a highlighted table row. Nothing otherwise (a focus frame is thinner).
highlighted_rows() {
    local x
    x=$(($(xdotool getwindowgeometry --shell "$1" | sed -n 's/^WIDTH=//p') / 2))
    import -window "$1" "$work/shot.png"
    # Lines read "0,Y: (R,G,B) ..."; the text of a row breaks its band for a few lines.
    convert "$work/shot.png" -crop "1x2000+$x+0" txt:- |
        awk -F'[ ,:()]+' 'NR > 1 && $5 > $3 + 80 && $5 > $4 + 20 {
                              if (start == "" || $2 > end + 4) start = $2
                              end = $2
                              if (end - start > best_end - best_start) { best_start = start; best_end = end }
                          }
                          END { if (best_end - best_start >= 20) print best_start, best_end }'
}

start_xvfb
start_window_manager
echo "X server on display $DISPLAY, managed by openbox"
start_program export "$work" "$program"
window=$(main_window)
wait_for_line export "Database created successfully"
sign_in "$window"
open_list_page
wait_for_rows 502
sleep 1

step "the fourth row selected with the pointer"
# Tab moves the focus on until the table takes it; Down then makes its first row current, and
# three more make the fourth one current, drawn highlighted. The click on it selects it.
rows=""
for ((i = 0; i < 12 && ${#rows} == 0; ++i)); do
    xdotool key Tab Down
    sleep 0.2
    rows=$(highlighted_rows "$window")
done
[ -n "$rows" ] || fail "the table never took the focus"
xdotool key Down Down Down
sleep 0.3
rows=$(highlighted_rows "$window")
[ -n "$rows" ] || fail "no row is highlighted after moving down"
read -r top bottom <<<"$rows"
width=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p')
xdotool mousemove --window "$window" $((width / 2)) $(((top + bottom) / 2)) click 1
sleep 0.5

step "Export Selected, cancelled in the save chooser"
# From the table Tab reaches "Back", then "Export Selected"; the pointer stays on the row.
xdotool key Tab Tab space
chooser=$(window_titled "Save As" 100)
sleep 0.5
xdotool key Escape
wait_for_line export "Could Not Save File. Try Again."
for ((i = 0; i < 50; ++i)); do
    [ -z "$(xdotool search --all --onlyvisible --pid "$program_pid" --name '^Save As$' || true)" ] &&
        break
    sleep 0.1
done

step "Export again, into a file"
file="$work/selected.dat"
xdotool windowactivate --sync "$window" 2>/dev/null || true
sleep 0.3
xdotool key space
chooser=$(window_titled "Save As" 100)
sleep 0.5
xdotool type --delay 20 "$file"
xdotool key Return
wait_for_line export "Exported file successfully"

step "the file holds the fourth row, under key 3, and nothing else"
dump=$("$records_tool" dump "$file") || fail "quillmere-records cannot read $file"
records=$(grep -c '^  \[' <<<"$dump" || true)
echo "the file holds $records record(s); the first: $(sed -n 2p <<<"$dump")"
[ "$records" = 1 ] || fail "the file holds $records records, not the one selected"
expected=$(sql "SELECT json_object('employee_id', employee_id, 'employee_name', employee_name,
                'password', password, 'position', position, 'ssn', ssn,
                'home_address', home_address, 'email', email, 'phone_number', phone_number,
                'skills', skills) FROM employees WHERE employee_id = 4;")
grep -qxF "  [3,$expected]" <<<"$dump" || fail "the record in the file is not the fourth row: $expected"
close_main_window "$window"
wait_for_exit 60
[ "$exit_status" = 0 ] || fail "closing the window should end the program with status 0"

step "a window made small keeps its size on the Add Data page"
start_program small "$work" "$program"
window=$(main_window)
wait_for_line small "Database created successfully"
sign_in "$window"
xdotool windowsize --sync "$window" 640 480
sleep 0.5
size() { xdotool getwindowgeometry --shell "$window" | sed -n 's/^\(WIDTH\|HEIGHT\)=//p' | paste -sd x; }
[ "$(size)" = 640x480 ] || fail "the window did not take the size 640x480 on the home menu: $(size)"
# The home menu opens with "Import data" holding the focus; Tab goes on to "Add Data".
xdotool key --delay 50 Tab space
sleep 1
[ "$(size)" = 640x480 ] || fail "the Add Data page changed the window's size to $(size)"
close_main_window "$window"
wait_for_exit 60
echo "PASS"
