#!/usr/bin/env bash
# The real `upshot` window under Xvfb, driven by xdotool: a vertical line of four cells drawn
# with the mouse in the drawing area leaves it on release and its coloured cubes stand higher up
# in the same column of the board; a window resized to landscape is used to its edges (the
# background reaches them, the board as tall as the window with the HUD beside it) and still
# takes a drawing where its cells are shown; F11 shows the whole game full screen without a
# window manager, to the screen's edges, and a second F11 gives the window back; SIGTERM closes
# the game cleanly, and a display that does not answer is refused. Skips (exit 0) when xvfb-run, xdotool or ImageMagick's
# import is missing. upshot_sceneshot (tests/tools/SceneShot.cpp) only reads pixels and maps
# cells to window pixels.
#   window_test.sh path/to/upshot path/to/upshot_sceneshot
set -euo pipefail
game=${1:?usage: window_test.sh path/to/upshot path/to/upshot_sceneshot}
tool=${2:?usage: window_test.sh path/to/upshot path/to/upshot_sceneshot}

for need in xvfb-run xdotool import; do
    if ! command -v "$need" >/dev/null 2>&1; then
        echo "SKIP: $need is not installed (apt-get install xvfb xdotool imagemagick)"
        exit 0
    fi
done

# Always our own X server, whatever DISPLAY the caller has (CI has none).
if [ -z "${UPSHOT_WINDOW_TEST_DISPLAY:-}" ]; then
    export UPSHOT_WINDOW_TEST_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# The GL driver and SDL's D-Bus link keep allocations for the life of the process, which a
# sanitizer build would report at exit; the game's own code is leak-checked by its unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d /tmp/upshot-window-test-XXXXXX)
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- game log"; cat "$work/log.txt" 2>/dev/null || true
    exit 1
}
# Waits up to $2 seconds for the game log to hold a line matching $1.
await_log() {
    local i
    for ((i = 0; i < $2 * 10; ++i)); do
        grep -q "$1" "$work/log.txt" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || fail "the game exited early"
        sleep 0.1
    done
    fail "no '$1' in the game log after $2 s"
}

"$game" --seed 1 --save-dir "$work/save" --set TutorialMode=Never 2>"$work/log.txt" &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Upshot$' | head -n 1) || true
[ -n "$wid" ] || fail "no window appeared"
await_log 'draw calls per frame' 30  # logged after the first presented frame
# Nothing the first frame can do without comes before it: the audio device is opened, and the
# multisampled framebuffer of a screen at one pixel per point made, once the first frame stands.
await_log 'x multisampling at 1.00 pixels per point' 30
first=$(grep -n 'draw calls per frame' "$work/log.txt" | head -n 1 | cut -d: -f1)
for later in '\] audio: ' 'x multisampling at'; do
    at=$(grep -n "$later" "$work/log.txt" | head -n 1 | cut -d: -f1 || true)
    [ -n "$at" ] && [ "$at" -gt "$first" ] || fail "'$later' is logged before the first frame"
done

eval "$(xdotool getwindowgeometry --shell "$wid")"  # WIDTH, HEIGHT
"$tool" --cells "$WIDTH" "$HEIGHT" >"$work/cells.txt" || fail "cannot map the cells"
rows=$(awk '$1 == "CELL" && $3 > m { m = $3 } END { print m + 1 }' "$work/cells.txt")
drawing=5  # rows 0 to 4 are the drawing area (row 0 the cancellation strip)

# Window pixels of the centre of cell (x, y).
cell() { awk -v x="$1" -v y="$2" '$1 == "CELL" && $2 == x && $3 == y { print $4, $5 }' "$work/cells.txt"; }
shot() { import -window "$wid" "$work/$1.png" || fail "cannot capture the window"; }
pixel() { "$tool" --pixel "$work/$1.png" "$2" "$3" || fail "no pixel ($2, $3) in $1"; }
# A cube's face is strongly coloured; the board, the drawing area and the bars are dark greys
# and blues.
coloured() {
    local r g b hi lo; read -r r g b <<<"$1"
    hi=$(( r > g ? (r > b ? r : b) : (g > b ? g : b) ))
    lo=$(( r < g ? (r < b ? r : b) : (g < b ? g : b) ))
    [ "$hi" -gt 100 ] && [ $((hi - lo)) -gt 60 ]
}
black() { local r g b; read -r r g b <<<"$1"; [ "$r" -lt 6 ] && [ "$g" -lt 6 ] && [ "$b" -lt 6 ]; }
move() { local p; p=$(cell "$1" "$2"); [ -n "$p" ] || fail "no cell $1 $2"; xdotool mousemove --window "$wid" $p; }
# How many board cells of column $2 show a cube in shot $1.
cubes_in_column() {
    local n=0 y
    for ((y = drawing; y < rows; ++y)); do
        if coloured "$(pixel "$1" $(cell "$2" "$y"))"; then n=$((n + 1)); fi
    done
    echo "$n"
}

sleep 4  # the opening drop-in
shot idle
for y in 1 2 3 4; do
    p=$(pixel idle $(cell 2 "$y"))
    if coloured "$p" || black "$p"; then fail "empty drawing cell (2, $y) shows $p"; fi
done
before=$(cubes_in_column idle 2)

# A line up column 2, a move every 0.3 s while the button is held.
move 2 1
xdotool mousedown 1
for y in 2 3 4; do
    sleep 0.3
    move 2 "$y"
done
sleep 0.3
xdotool mouseup 1
sleep 5  # the flight up and the turn that follows
shot released
for y in 1 2 3 4; do
    p=$(pixel released $(cell 2 "$y"))
    if coloured "$p"; then fail "after release drawing cell (2, $y) still shows $p"; fi
done
after=$(cubes_in_column released 2)
[ "$after" -gt "$before" ] ||
    fail "column 2 of the board held $before cubes before the shot and $after after it"

# A landscape window: no bars, the background to every edge, the board as tall as the window.
xdotool windowsize "$wid" 900 600
sleep 2
shot resized
for at in "2 2" "450 2" "897 2" "2 300" "897 300" "2 597" "450 597" "897 597"; do
    p=$(pixel resized $at)
    if black "$p"; then fail "the resized window is black at ($at): a bar"; fi
done
"$tool" --cells 900 600 >"$work/cells.txt" || fail "cannot map the cells at 900 x 600"
read -r _ top <<<"$(cell 3 $((rows - 1)))"
read -r _ bottom <<<"$(cell 3 0)"
[ $((bottom - top)) -gt 450 ] ||
    fail "the board spans $((bottom - top)) of 600 pixels in a landscape window"
before=$(cubes_in_column resized 5)
move 5 1
xdotool mousedown 1
for y in 2 3 4; do
    sleep 0.3
    move 5 "$y"
done
sleep 0.3
xdotool mouseup 1
sleep 5
shot landscape
[ "$(cubes_in_column landscape 5)" -gt "$before" ] ||
    fail "a line drawn in the landscape window did not reach column 5 of the board"

# F11 with no window manager (xvfb-run starts none): the window covers the screen and shows the
# whole view to the screen's edges, no bars; a second F11 gives the window back as it was.
eval "$(xdotool getdisplaygeometry --shell)"  # WIDTH, HEIGHT of the screen
screen_w=$WIDTH screen_h=$HEIGHT
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --window "$wid" F11
sleep 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" -eq "$screen_w" ] && [ "$HEIGHT" -eq "$screen_h" ] ||
    fail "after F11 the window is $WIDTH x $HEIGHT, not the screen's $screen_w x $screen_h"
shot full
if black "$(pixel full 2 $((screen_h / 2)))"; then fail "full screen: a black bar at the left"; fi
for y in 12 $((screen_h / 2)) $((screen_h - 12)); do
    if black "$(pixel full $((screen_w / 2)) "$y")"; then
        fail "full screen: the view is black at ($((screen_w / 2)), $y): not all of it shows"
    fi
done
xdotool key --window "$wid" F11
sleep 2
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" -eq 900 ] && [ "$HEIGHT" -eq 600 ] ||
    fail "a second F11 left the window at $WIDTH x $HEIGHT, not 900 x 600"

kill -TERM "$pid"
code=0
wait "$pid" || code=$?
pid=
[ "$code" -eq 0 ] || fail "the game exited with $code after SIGTERM"
# A display that does not answer: SDL would fall back to a driver that shows nothing and the game
# would run unseen; it says so in one line and fails instead, for X11 and Wayland alike.
absent=99
while [ -e "/tmp/.X11-unix/X$absent" ]; do absent=$((absent + 1)); done
for display in "DISPLAY=:$absent" "WAYLAND_DISPLAY=upshot-no-such-display"; do
    code=0
    # On the data the saved game was played with: a game saved on other data is set aside at
    # the start, with a line of its own.
    env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$display" \
        timeout 30 "$game" --save-dir "$work/save" --set TutorialMode=Never \
        2>"$work/nodisplay.txt" || code=$?
    [ "$code" -eq 1 ] || fail "with only $display the game exited with $code, not 1"
    lines=$(grep -c 'upshot\|window' "$work/nodisplay.txt" || true)
    [ "$lines" -eq 1 ] && grep -q 'no display answers' "$work/nodisplay.txt" ||
        fail "with only $display: $(cat "$work/nodisplay.txt")"
done

echo "PASS: window test (column 2 of the board: $before cubes before the shot, $after after)"
