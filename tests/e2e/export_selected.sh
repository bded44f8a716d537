#!/usr/bin/env bash
# The program on a desktop: a real X server with a window manager, the pointer and Qt's own file
# dialogs. On the list page a row is selected with the pointer, its Export Selected is cancelled
# in the save chooser, and the next Export writes that row and no other. Then a window made
# smaller than the Add Data form keeps the size it was given.
source "$(dirname "$0")/lib.sh"
records_tool=${QM_RECORDS_TOOL:?QM_RECORDS_TOOL names quillmere-records}

# highlighted_rows X: the first and last pixel line on the screen of the tallest band drawn in
# the selection's colour (a strong blue) down the screen's column X, when that band is at least
# 20 lines high: a highlighted table row. Nothing otherwise (a focus frame is thinner).
highlighted_rows() {
    import -window root -crop "1x2000+$1+0" +repage "$work/shot.png"
    # Lines read "0,Y: (R,G,B) ..."; the text of a row breaks its band for a few lines.
    convert "$work/shot.png" txt:- |
        awk -F'[ ,:()]+' 'NR > 1 && $5 > $3 + 80 && $5 > $4 + 20 {
                              if (start == "" || $2 > end + 4) start = $2
                              end = $2
                              if (end - start > best_end - best_start) { best_start = start; best_end = end }
                          }
                          END { if (best_end - best_start >= 20) print best_start, best_end }'
}

start_on_desktop export
wait_for_line export "Database created successfully"
sign_in "$window"
open_list_page
wait_for_rows 502

# band_on_row ID: a highlighted band down the table's middle lies on the table row of that
# identifier; sets band to the band's first and last screen line.
band_on_row() {
    local top bottom middle y h
    band=$(highlighted_rows "$table_middle")
    [ -n "$band" ] || return 1
    read -r _ y _ h < <(widget --window Quillmere --role "table cell" --name "$1")
    read -r top bottom <<<"$band"
    middle=$(((top + bottom) / 2))
    ((y <= middle && middle < y + h)) || { echo "the band $band is not on row $1" >&2 && return 1; }
}
# tab_to ROLE: presses Tab, one at a time, until a widget of that role has the focus.
tab_to() {
    local before i
    for ((i = 0; i < 12; ++i)); do
        before=$(focused_widget || true)
        xdotool key Tab
        wait_until "the focus to move on from ${before:-nothing}" "$PATIENCE" \
            qm_focus_moved "$before"
        widget --state focused --window Quillmere --role "$1" >/dev/null && return 0
    done
    fail "twelve presses of Tab did not reach the $1"
}
qm_focus_moved() { [ "$(focused_widget || true)" != "$1" ]; }

step "the fourth row selected with the pointer"
# Tab moves the focus on until the table takes it; Down then makes its first row current, and
# three more make the fourth one current, drawn highlighted. The click on it selects it.
tab_to tree
read -r x _ w _ < <(widget --window Quillmere --role tree)
table_middle=$((x + w / 2))
xdotool key Down
wait_until "the first row drawn highlighted" "$PATIENCE" band_on_row 1
xdotool key Down Down Down
wait_until "the fourth row drawn highlighted" "$PATIENCE" band_on_row 4
read -r top bottom <<<"$band"
xdotool mousemove "$table_middle" $(((top + bottom) / 2)) click 1
# The click selects the row: Export offers the selected row alone.
wait_for_widget "Export Selected after the click" --window Quillmere --role "push button" \
    --name "Export Selected"

step "Export Selected, cancelled in the save chooser"
# From the table Tab reaches "Back", then "Export Selected"; the pointer stays on the row.
xdotool key Tab Tab
wait_for_focus "Export Selected" --window Quillmere --role "push button" --name "Export Selected"
xdotool key space
window_titled "Save As" >/dev/null
wait_for_focus "the file name entry of the save chooser" --window "Save As" --role text
xdotool key Escape
wait_for_line export "Could Not Save File. Try Again."
wait_for_no_window "Save As"

step "Export again, into a file"
file="$work/selected.dat"
activate_window "$window"
wait_for_focus "Export Selected" --window Quillmere --role "push button" --name "Export Selected"
xdotool key space
window_titled "Save As" >/dev/null
wait_for_focus "the file name entry of the save chooser" --window "Save As" --role text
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
wait_for_exit
[ "$exit_status" = 0 ] || fail "closing the window should end the program with status 0"

step "a window made small keeps its size on the Add Data page"
start_program small "$work" "$program"
window=$(main_window)
wait_for_line small "Database created successfully"
sign_in "$window"
size() { xdotool getwindowgeometry --shell "$window" | sed -n 's/^\(WIDTH\|HEIGHT\)=//p' | paste -sd x; }
# size_is SIZE: the window has that size; says which it has otherwise.
size_is() {
    local now
    now=$(size)
    [ "$now" = "$1" ] || { echo "the window has the size $now" >&2 && return 1; }
}
xdotool windowsize "$window" 640 480
wait_until "the window to take the size 640x480 on the home menu" "$PATIENCE" size_is 640x480
# The home menu opens with "Import data" holding the focus; Tab goes on to "Add Data".
press_on_home "Add Data" 1
wait_for_widget "the Add Data form" --window Quillmere --role label --name Email
# A size the page asked for would be the window manager's to give: once the program and then
# openbox have handled everything, the window has its last size.
wait_for_idle "on the Add Data page"
wait_until "openbox to settle" "$PATIENCE" process_idle "$wm_pid"
[ "$(size)" = 640x480 ] || fail "the Add Data page changed the window's size to $(size)"
close_main_window "$window"
wait_for_exit
echo "PASS"
