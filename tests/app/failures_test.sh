#!/usr/bin/env bash
# The real `upshot` program on inputs that cannot be read or written: each is one line on
# standard error and a failing exit status, never a hang, a success or a half-written file.
# Cases: a script that fails to read (/proc/self/mem, a closed standard input) or never ends its
# line (/dev/zero); a screenshot onto /dev/full, a FIFO or (as root, on a small tmpfs) a full
# disk; a FIFO as the analytics log, which the game must start past.
#   failures_test.sh path/to/upshot
set -uo pipefail
game=${1:?usage: failures_test.sh path/to/upshot}
work=$(mktemp -d /tmp/upshot-failures-test-XXXXXX)
small=
cleanup() {
    if [ -n "$small" ]; then umount "$small" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
# No display: the screenshot takes SDL's offscreen context, and libwayland stays quiet.
export XDG_RUNTIME_DIR=$work
unset DISPLAY WAYLAND_DISPLAY
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
status=0

# expect NAME CODE PATTERN COMMAND...: COMMAND exits with CODE within 60 s, and its standard
# error is one line matching PATTERN.
expect() {
    local name=$1 want=$2 pattern=$3 code=0 lines
    shift 3
    timeout 60 "$@" >"$work/out.txt" 2>"$work/err.txt" || code=$?
    lines=$(wc -l <"$work/err.txt")
    if [ "$code" -ne "$want" ] || [ "$lines" -ne 1 ] || ! grep -q -- "$pattern" "$work/err.txt"; then
        echo "FAIL: $name: exit $code (want $want), $lines line(s) on stderr:"
        head -c 600 "$work/err.txt"
        status=1
    fi
}

run=("$game" --headless --save-dir "$work/save")
expect "unreadable script" 2 'cannot read the script' "${run[@]}" --script /proc/self/mem
expect "closed standard input" 2 'cannot read the script' \
    bash -c '"$@" <&-' _ "${run[@]}" --script -
expect "script without line ends" 2 'longer than' "${run[@]}" --script /dev/zero
expect "screenshot onto /dev/full" 1 'not a regular file' "${run[@]}" --frames 1 --screenshot /dev/full
mkfifo "$work/shot.png"
expect "screenshot onto a FIFO" 1 'not a regular file' "${run[@]}" --frames 1 --screenshot "$work/shot.png"

# A full disk: only where a small tmpfs can be mounted (root).
mkdir -p "$work/small"
if mount -t tmpfs -o size=64k tmpfs "$work/small" 2>/dev/null; then
    small=$work/small
    expect "screenshot onto a full disk" 1 'No space left' "${run[@]}" --frames 1 --screenshot "$small/shot.png"
    if [ -n "$(ls -A "$small")" ]; then echo "FAIL: the full disk keeps $(ls -A "$small")"; status=1; fi
else
    echo "SKIP: full disk (no tmpfs can be mounted here)"
fi

# A FIFO as the analytics log: the game starts, plays and says so in one warning per report.
mkdir -p "$work/fifo-save"
mkfifo "$work/fifo-save/analytics.jsonl"
code=0
timeout 60 "$game" --headless --save-dir "$work/fifo-save" --seed 1 --autoplay 1 \
    >"$work/out.txt" 2>"$work/err.txt" || code=$?
if [ "$code" -ne 0 ] || ! grep -q '"turns":1' "$work/out.txt"; then
    echo "FAIL: a FIFO as analytics.jsonl: exit $code"; cat "$work/err.txt"; status=1
fi

[ $status -eq 0 ] && echo "PASS: failures are reported as failures"
exit $status
