#!/usr/bin/env bash
# The program on a screen of a given size (WIDTHxHEIGHT), under a window manager, at a desktop
# scale (SCALE, 1 unless given): the window with its frame lies on the screen; on each page,
# with every button it can offer shown, no control lies over another, and on unscaled screens of
# 1024x768 or more every button is on screen and is the widget a click at its centre reaches
# (one is clicked: Log Out). A screenshot of each
# page is taken in the test's folder, and copied to QM_SHOTS_DIR when that names a folder.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/desktop_lib.sh"
size=${1:?usage: screens.sh WIDTHxHEIGHT [SCALE]}
scale=${2:-1}
screen_width=${size%x*}
screen_height=${size#*x}
large=0
((screen_width >= 1024 && screen_height >= 768)) && large=1
if [ "$scale" != 1 ]; then
    export QT_SCALE_FACTOR=$scale
    size=${size}_x$scale
    # The toolkit's accessibility bridge gives places in its own unscaled pixels, so a place on
    # the bus is no place on a scaled screen: there the window's place is checked, and the
    # controls' overlaps, which hold in any unit.
    large=0
fi

QM_SCREEN=${screen_width}x$screen_height start_desktop screens

step "the window with its frame on the $size screen"
expect_focus text Username "on the login page"
# xwininfo's absolute place of the window's inside (xdotool's counts a frame in twice).
xwininfo -id "$window" >"$work/xwininfo.txt"
X=$(sed -n 's/.*Absolute upper-left X: *//p' "$work/xwininfo.txt")
Y=$(sed -n 's/.*Absolute upper-left Y: *//p' "$work/xwininfo.txt")
WIDTH=$(sed -n 's/^ *Width: *//p' "$work/xwininfo.txt")
HEIGHT=$(sed -n 's/^ *Height: *//p' "$work/xwininfo.txt")
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
    sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p')
echo "window ${WIDTH}x${HEIGHT} at $X,$Y, frame left $left right $right top $top bottom $bottom"
((X - left >= 0 && Y - top >= 0 && X + WIDTH + right <= screen_width &&
    Y + HEIGHT + bottom <= screen_height)) || fail "the window does not lie on the screen"
if [ "$scale" = 1 ] && ((screen_width >= 1200 + left + right &&
    screen_height >= 1400 + top + bottom)); then
    [ "${WIDTH}x${HEIGHT}" = 1200x1400 ] || fail "the window is ${WIDTH}x${HEIGHT}, not 1200x1400"
fi

# check_page NAME: the page's screenshot, its controls apart, its buttons in reach.
check_page() {
    local name=$1 shot="$work/shots/$size-$1.png"
    wait_for_idle "on the $name page"
    mkdir -p "$work/shots"
    import -window root "$shot"
    if [ -n "${QM_SHOTS_DIR:-}" ]; then cp "$shot" "$QM_SHOTS_DIR/"; fi
    atspi_check overlaps >"$work/overlaps.txt" ||
        fail "on the $name page controls overlap: $(cat "$work/overlaps.txt")"
    ((large)) || return 0
    local button extents x y w h reached
    while IFS=$'\t' read -r button extents; do
        read -r x y w h <<<"$extents"
        ((x >= 0 && y >= 0 && x + w <= screen_width && y + h <= screen_height)) ||
            fail "on the $name page the button '$button' lies off the screen ($x,$y ${w}x$h)"
        reached=$(atspi_check hit $((x + w / 2)) $((y + h / 2)))
        [ "$reached" = "push button '$button'" ] ||
            fail "on the $name page a click at the centre of '$button' reaches $reached"
    done < <(widget --role "push button" --all --print name,extents)
}

step "login page"
check_page login
sign_in_by_keys

step "home menu"
check_page home

step "Add Data, its form filled"
press_on_home "Add Data" 1
fill_add_data_form "Screen Sam"
check_page add_data
key_to_focus "push button" "Cancel" ctrl+shift+Tab
xdotool key space

step "the list page, a row selected"
open_list_page
wait_for_rows 502
key_to_focus tree Employees
xdotool key Down Down
wait_shown "push button" "Delete"
check_page list
key_to_focus "push button" "Back"
xdotool key space

step "the import page, a file previewed"
write_records "$work/rows.dat" 900 901
preview_file "$work/rows.dat"
check_page import

if ((large)); then
    step "a click on Log Out, where the accessibility bus says it is"
    click_widget "Log Out" Quillmere 1 --role "push button" --name "Log Out"
    expect_focus text Username "on the login page after Log Out"
fi

close_main_window "$window"
wait_for_exit
[ "$exit_status" = 0 ] || fail "the program ended with status $exit_status"
echo "PASS: every page fits the $size screen"
