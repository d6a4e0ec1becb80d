#!/usr/bin/env bash
# The real game window under Xvfb, driven by xdotool: while the pointer is held the drawn cells
# show, on release the figure is recognised and shot up, a resized window keeps the portrait view
# between black bars, and SIGTERM closes the window cleanly. Skips (exit 0) when xvfb-run,
# xdotool or ImageMagick's import is missing.
#   window_test.sh path/to/upshot_sceneshot
set -euo pipefail
tool=${1:?usage: window_test.sh path/to/upshot_sceneshot}

for need in xvfb-run xdotool import; do
    if ! command -v "$need" >/dev/null 2>&1; then
        echo "SKIP: $need is not installed (apt-get install xvfb xdotool imagemagick)"
        exit 0
    fi
done

if [ -z "${UPSHOT_WINDOW_TEST_DISPLAY:-}" ]; then
    export UPSHOT_WINDOW_TEST_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi

# The GL driver and SDL's D-Bus link keep allocations for the life of the process, which a
# sanitizer build would report at exit; the backend's own code is leak-checked by its unit tests.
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
    echo "--- report"; cat "$work/report.txt" 2>/dev/null || true
    exit 1
}

"$tool" --window --report "$work/report.txt" >"$work/cells.txt" 2>"$work/log.txt" &
pid=$!
wid=$(timeout 60 xdotool search --sync --onlyvisible --name '^Upshot$' | head -n 1) || true
[ -n "$wid" ] || fail "no window appeared"

# Window pixels of the centre of a drawing-area cell, as the game printed them at start.
cell() { awk -v x="$1" -v y="$2" '$1 == "CELL" && $2 == x && $3 == y { print $4, $5 }' "$work/cells.txt"; }
shot() { import -window "$wid" "$work/$1.png" || fail "cannot capture the window"; }
pixel() { "$tool" --pixel "$work/$1.png" "$2" "$3" || fail "no pixel ($2, $3) in $1"; }
bright() { local r g b; read -r r g b <<<"$1"; [ "$r" -gt 150 ] && [ "$g" -gt 150 ] && [ "$b" -gt 150 ]; }
black() { local r g b; read -r r g b <<<"$1"; [ "$r" -lt 6 ] && [ "$g" -lt 6 ] && [ "$b" -lt 6 ]; }
move() { local p; p=$(cell "$1" "$2"); [ -n "$p" ] || fail "no cell $1 $2"; xdotool mousemove --window "$wid" $p; }

sleep 2  # the opening drop-in
shot idle
p=$(pixel idle $(cell 2 3))
if bright "$p" || black "$p"; then fail "empty drawing cell (2, 3) shows $p, not the drawing area"; fi

# A line up column 2: the held drawing shows its cubes, other cells stay empty.
move 2 1
xdotool mousedown 1
for y in 2 3 4; do
    sleep 0.3
    move 2 "$y"
done
sleep 0.5
shot held
bright "$(pixel held $(cell 2 3))" || fail "held drawing: cell (2, 3) shows $(pixel held $(cell 2 3))"
if bright "$(pixel held $(cell 5 3))"; then fail "held drawing: untouched cell (5, 3) is lit"; fi
xdotool mouseup 1
sleep 3
shot released
if bright "$(pixel released $(cell 2 3))"; then fail "after release the line still stands in the drawing area"; fi

# A landscape window: the portrait view in the middle, black bars at the sides.
xdotool windowsize "$wid" 900 600
sleep 1.5
shot resized
black "$(pixel resized 20 300)" || fail "left bar is $(pixel resized 20 300), not black"
black "$(pixel resized 880 300)" || fail "right bar is $(pixel resized 880 300), not black"
if black "$(pixel resized 450 300)"; then fail "the view in the middle is black"; fi

kill -TERM "$pid"
code=0
wait "$pid" || code=$?
pid=
[ "$code" -eq 0 ] || fail "the game exited with $code after SIGTERM"
grep -qx "exit 0" "$work/report.txt" || fail "the window loop did not end cleanly"
grep -qx "drawn 1" "$work/report.txt" || fail "the drawing was not handed off exactly once"
calls=$(awk '$1 == "drawcalls" { print $2 }' "$work/report.txt")
[ "$calls" -ge 1 ] && [ "$calls" -le 5 ] || fail "$calls draw calls per frame"
# Rows of the report run top down; the drawing area's rows 1 to 4 are the 2nd to 5th from the end.
column=$(awk '$1 == "row" { print substr($2, 3, 1) }' "$work/report.txt" | tail -n 5 | head -n 4 | tr -d '\n')
[ "$column" = "...." ] || fail "column 2 of the drawing area still holds '$column'"
echo "PASS: window test ($calls draw calls per frame)"
