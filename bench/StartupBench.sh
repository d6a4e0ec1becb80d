#!/usr/bin/env bash
# Process-level figures of `upshot`: cold start to the first presented frame of the window (the
# backend logs a line right after its first swap), the window's processor use while it plays
# idle, and the peak resident memory headless and windowed. Starts its own Xvfb.
#   bench/StartupBench.sh path/to/upshot [runs (default 21)]
set -euo pipefail
game=${1:?usage: StartupBench.sh path/to/upshot [runs]}
runs=${2:-21}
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

# Cold start: from the exec to the log line written after the first swap, read from a pipe as
# it is written (no polling), and the processor time the process had used by then (its own
# threads and the GL driver's; /proc's clock ticks). Medians of many runs, since other work on a
# shared machine moves single runs by tens of milliseconds.
mkfifo "$work/log.fifo"
ticks=$(getconf CLK_TCK)
walls=() cpus=()
for ((i = 0; i < runs; ++i)); do
    rm -rf "$work/save"
    start=$EPOCHREALTIME
    "$game" --seed 1 --save-dir "$work/save" --set TutorialMode=Never 2>"$work/log.fifo" &
    pid=$!
    wall= cpu=
    while IFS= read -r line; do
        if [[ $line == *"draw calls per frame"* ]]; then
            now=$EPOCHREALTIME
            read -r -a stat <"/proc/$pid/stat"  # fields 14 and 15: user and system ticks
            wall=$(( (${now/./} - ${start/./}) / 1000 ))
            cpu=$(( (stat[13] + stat[14]) * 1000 / ticks ))
            break
        fi
    done <"$work/log.fifo"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
    [ -n "$wall" ] || { echo "run $((i + 1)): no first frame"; continue; }
    echo "first frame: $wall ms (processor time $cpu ms)"
    walls+=("$wall") cpus+=("$cpu")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
range() { printf '%s\n' "$@" | sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo " - " hi }'; }
if [ ${#walls[@]} -gt 0 ]; then
    echo "cold start to the first presented frame: median $(median "${walls[@]}") ms ($(range "${walls[@]}") ms, ${#walls[@]} runs); processor time by then: median $(median "${cpus[@]}") ms ($(range "${cpus[@]}") ms)"
fi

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
