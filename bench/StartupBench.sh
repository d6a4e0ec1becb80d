#!/usr/bin/env bash
# Process-level figures of `upshot`: cold start to the first presented frame of the window (the
# backend logs a line right after its first swap), the window's processor use while it plays
# idle, and the peak resident memory headless and windowed. Starts its own Xvfb.
#   bench/StartupBench.sh path/to/upshot [runs]
set -euo pipefail
game=${1:?usage: StartupBench.sh path/to/upshot [runs]}
runs=${2:-5}
for need in xvfb-run xdotool /usr/bin/time; do
    command -v "$need" >/dev/null 2>&1 || { echo "SKIP: $need is not installed"; exit 0; }
done
if [ -z "${UPSHOT_BENCH_DISPLAY:-}" ]; then
    export UPSHOT_BENCH_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
work=$(mktemp -d /tmp/upshot-startup-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"

# Cold start: from the exec to the log line written after the first swap (to 10 ms).
for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/save" "$work/log.txt"
    start=$(date +%s%N)
    "$game" --seed 1 --save-dir "$work/save" --set TutorialMode=Never 2>"$work/log.txt" &
    pid=$!
    for ((t = 0; t < 6000; ++t)); do  # 10 ms polls, at most 60 s
        if grep -q 'draw calls per frame' "$work/log.txt" 2>/dev/null; then
            echo "first frame: $(( ($(date +%s%N) - start) / 1000000 )) ms"
            break
        fi
        sleep 0.01
    done
    kill -TERM "$pid"
    wait "$pid" || true
done

# The window for 10 s, then SIGTERM: processor time and peak memory of the whole run.
rm -rf "$work/save"
/usr/bin/time -v -o "$work/window.txt" "$game" --seed 1 --save-dir "$work/save" \
    --set TutorialMode=Never 2>/dev/null &
timer=$!
sleep 10
pkill -TERM -P "$timer" || true
wait "$timer" || true
awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } /Elapsed/ { e = $2 }
    /Maximum resident/ { m = $2 }
    END { printf "window, 10 s: user %s s, system %s s, wall %s, peak resident %d MiB\n", u, s, e, m / 1024 }' \
    "$work/window.txt"

rm -rf "$work/save"
/usr/bin/time -v -o "$work/headless.txt" "$game" --headless --seed 1 --save-dir "$work/save" \
    --autoplay 100 >"$work/autoplay.json" 2>/dev/null
awk -F': ' '/Elapsed/ { e = $2 } /Maximum resident/ { m = $2 }
    END { printf "headless --autoplay 100: wall %s, peak resident %d MiB\n", e, m / 1024 }' \
    "$work/headless.txt"
echo "autoplay report: $(cat "$work/autoplay.json")"
