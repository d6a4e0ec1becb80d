#!/usr/bin/env bash
# Process-level figures of `upshot`: cold start to the first presented frame of the window (the
# backend logs a line right after its first swap) and the processor time used by then, the
# window's processor use while it plays idle, and the peak resident memory headless and
# windowed. Starts its own Xvfb.
#   bench/StartupBench.sh [--write] [--baseline OTHER_UPSHOT [--baseline-label TEXT]]
#                         path/to/upshot [runs (default 21)]
# --baseline measures an earlier build's start beside it, the runs of the two alternating (so
# that the load of a shared machine falls on both alike); --write puts the figures into
# docs/performance.md (between the StartupBench markers).
set -euo pipefail
write= baseline= label=
while [ $# -gt 0 ]; do
    case $1 in
        --write) write=1; shift ;;
        --baseline) baseline=${2:?--baseline needs a program}; shift 2 ;;
        --baseline-label) label=${2:?--baseline-label needs a text}; shift 2 ;;
        *) break ;;
    esac
done
game=${1:?usage: StartupBench.sh [--write] [--baseline OTHER_UPSHOT] path/to/upshot [runs]}
runs=${2:-21}
for need in xvfb-run xdotool /usr/bin/time; do
    command -v "$need" >/dev/null 2>&1 || { echo "SKIP: $need is not installed"; exit 0; }
done
if [ -z "${UPSHOT_BENCH_DISPLAY:-}" ]; then
    export UPSHOT_BENCH_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" ${write:+--write} \
        ${baseline:+--baseline "$baseline"} ${label:+--baseline-label "$label"} "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/upshot-startup-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "load: $load on $(nproc) processors"

# Cold start: from the exec to the log line written after the first swap, read from a pipe as
# it is written (no polling), and the processor time the process had used by then (its own
# threads and the GL driver's; /proc's clock ticks). Medians of many runs, since other work on a
# shared machine moves single runs by tens of milliseconds.
mkfifo "$work/log.fifo"
ticks=$(getconf CLK_TCK)
# One cold start of $1; prints "WALL CPU MAIN" in milliseconds (MAIN: the main thread's own
# processor time), or nothing when no frame came.
cold_start() {
    local program=$1 start now wall= cpu= main= line pid
    local -a stat thread
    rm -rf "$work/save"
    start=$EPOCHREALTIME
    "$program" --seed 1 --save-dir "$work/save" --set TutorialMode=Never 2>"$work/log.fifo" &
    pid=$!
    while IFS= read -r line; do
        if [[ $line == *"draw calls per frame"* ]]; then
            now=$EPOCHREALTIME
            read -r -a stat <"/proc/$pid/stat"  # fields 14 and 15: user and system ticks
            read -r -a thread <"/proc/$pid/task/$pid/stat"
            wall=$(((${now/./} - ${start/./}) / 1000))
            cpu=$(((stat[13] + stat[14]) * 1000 / ticks))
            main=$(((thread[13] + thread[14]) * 1000 / ticks))
            break
        fi
    done <"$work/log.fifo"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
    [ -z "$wall" ] || echo "$wall $cpu $main"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
range() { sort -n | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%d – %d", lo, hi }'; }
# "median ms (lo – hi)" of column $2 of file $1.
figure() { echo "$(cut -d' ' -f"$2" "$1" | median) ms ($(cut -d' ' -f"$2" "$1" | range))"; }

: >"$work/this.txt" && : >"$work/before.txt"
for ((i = 0; i < runs; ++i)); do
    if [ -n "$baseline" ]; then
        r=$(cold_start "$baseline") && [ -n "$r" ] && echo "$r" >>"$work/before.txt"
        [ -n "$r" ] && echo "before: first frame, processor time, main thread's: $r ms"
    fi
    r=$(cold_start "$game") && [ -n "$r" ] && echo "$r" >>"$work/this.txt"
    [ -n "$r" ] && echo "first frame, processor time, main thread's: $r ms"
done
[ -s "$work/this.txt" ] || { echo "no run drew a first frame"; exit 1; }
n=$(wc -l <"$work/this.txt")
echo "cold start to the first presented frame: median $(figure "$work/this.txt" 1), $n runs; processor time by then: median $(figure "$work/this.txt" 2), of it the main thread's $(figure "$work/this.txt" 3)"
if [ -s "$work/before.txt" ]; then
    echo "before ($baseline): median $(figure "$work/before.txt" 1); processor time by then: median $(figure "$work/before.txt" 2), of it the main thread's $(figure "$work/before.txt" 3)"
fi

# The window for 10 s, then SIGTERM: processor time and peak memory of the whole run.
rm -rf "$work/save"
/usr/bin/time -v -o "$work/window.txt" "$game" --seed 1 --save-dir "$work/save" \
    --set TutorialMode=Never 2>/dev/null &
timer=$!
sleep 10
pkill -TERM -P "$timer" || true
wait "$timer" || true
window=$(awk -F': ' '/User time/ { u = $2 } /System time/ { s = $2 } /Elapsed/ { e = $2 }
    /Maximum resident/ { m = $2 }
    END { printf "%s s user + %s s system processor time in %s wall; peak resident %d MiB", u, s, e, m / 1024 }' \
    "$work/window.txt")
echo "window, 10 s: $window"

rm -rf "$work/save"
/usr/bin/time -v -o "$work/headless.txt" "$game" --headless --seed 1 --save-dir "$work/save" \
    --autoplay 100 >"$work/autoplay.json" 2>/dev/null
headless=$(awk -F': ' '/Elapsed/ { e = $2 } /Maximum resident/ { m = $2 }
    END { printf "peak resident %d MiB, %s wall", m / 1024, e }' "$work/headless.txt")
echo "headless --autoplay 100: $headless"
echo "autoplay report: $(cat "$work/autoplay.json")"

[ -n "$write" ] || exit 0
doc="$here/../docs/performance.md"
commit=$(git -C "$here/.." describe --always --dirty 2>/dev/null || echo "?")
frames=$(sed -n 's/.*"frames":\([0-9]*\).*/\1/p' "$work/autoplay.json")
cpu=$(sed -n 's/.*"meanCpuMicrosPerFrame":\([0-9.]*\).*/\1/p' "$work/autoplay.json")
{
    echo "<!-- Written by bench/StartupBench.sh: edit the script, not this section. -->"
    echo
    echo "Measured $(date -u +%F) at commit \`$commit\` by \`bench/StartupBench.sh --write\` on" \
         "\`$game\`; load average $load on $(nproc) processors (shared with other builds)."
    if [ -s "$work/before.txt" ]; then
        echo "The runs of the earlier build (${label:-\`$baseline\`}) and of this one alternate," \
             "$n each."
        echo
        echo "| figure | before | this build |"
        echo "|---|---|---|"
        echo "| cold start to the first presented frame (exec to the log line written after the first swap; median (min – max)) | $(figure "$work/before.txt" 1) | $(figure "$work/this.txt" 1) |"
        echo "| processor time used by then (every thread: the game's, the sounds' synthesis, llvmpipe's) | $(figure "$work/before.txt" 2) | $(figure "$work/this.txt" 2) |"
        echo "| of it, the main thread's (what a quiet machine waits for, give or take the X server and llvmpipe's threads at the swap) | $(figure "$work/before.txt" 3) | $(figure "$work/this.txt" 3) |"
    else
        echo
        echo "| figure | value |"
        echo "|---|---|"
        echo "| cold start to the first presented frame (exec to the log line written after the first swap; $n runs, median (min – max)) | $(figure "$work/this.txt" 1) |"
        echo "| processor time used by then (every thread: the game's, the sounds' synthesis, llvmpipe's) | $(figure "$work/this.txt" 2) |"
        echo "| of it, the main thread's (what a quiet machine waits for, give or take the X server and llvmpipe's threads at the swap) | $(figure "$work/this.txt" 3) |"
    fi
    echo
    echo "| this build | value |"
    echo "|---|---|"
    echo "| window open 10 s, then closed | $window |"
    echo "| \`upshot --headless --seed 1 --autoplay 100\` | $headless, $frames frames, \`meanCpuMicrosPerFrame\` $cpu |"
    echo
    echo "<!-- End of bench/StartupBench.sh's section. -->"
} >"$work/section.md"
/usr/bin/python3 - "$doc" "$work/section.md" <<'PY'
import sys
doc, section = sys.argv[1], open(sys.argv[2]).read()
begin = "<!-- Written by bench/StartupBench.sh: edit the script, not this section. -->"
end = "<!-- End of bench/StartupBench.sh's section. -->"
text = open(doc).read()
if begin in text and end in text:
    head, rest = text.split(begin, 1)
    text = head + section.rstrip("\n") + rest.split(end, 1)[1]
else:
    text = text.rstrip("\n") + "\n\n" + section
open(doc, "w").write(text)
PY
echo "StartupBench: written into docs/performance.md"
