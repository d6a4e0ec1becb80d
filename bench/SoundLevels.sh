#!/usr/bin/env bash
# How loud the game's sounds are as the window plays them: the real `upshot` window under Xvfb
# with SDL's disk audio driver (what the device would play goes to a file), driven by xdotool
# through the tutorial's drawing (cells, shot, impact, three rows, the combo, the tutorial's
# win), a too-short drawing, a cancelled one, the pause and its buttons. Prints the momentary
# loudness (LUFS, 400 ms) of the loudest moment of each stretch: once as shipped, once with the
# music silenced (a data overlay) so the effects are heard alone.
#
#   bench/SoundLevels.sh [build/upshot build/upshot_sceneshot]
set -euo pipefail
game=${1:-build/upshot}
tool=${2:-build/upshot_sceneshot}
work=$(mktemp -d)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
if [ -z "${INSIDE_XVFB:-}" ]; then
    INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$game" "$tool"
fi
export SDL_AUDIODRIVER=disk
mkdir -p "$work/quiet/audio"
assets=$(dirname "$game")/assets
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); d.setdefault("Mixer",{})["MusicGain"]=0; json.dump(d,open(sys.argv[2],"w"))' \
    "$assets/audio/sounds.json" "$work/quiet/audio/sounds.json"
for run in shipped effects-alone; do
rm -rf "$work/save" "$work/marks.txt"
export SDL_DISKAUDIOFILE="$work/audio.raw"
marks="$work/marks.txt"
start=$(date +%s.%N)
mark() { echo "$(echo "$(date +%s.%N) - $start" | bc) $1" >>"$marks"; }
extra=()
[ "$run" = effects-alone ] && extra=(--data "$work/quiet")
"$game" --seed 1 --save-dir "$work/save" "${extra[@]}" 2>"$work/log.txt" &
pid=$!
wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^Upshot$' | head -n 1)
for _ in $(seq 100); do grep -q 'draw calls per frame' "$work/log.txt" && break; sleep 0.1; done
eval "$(xdotool getwindowgeometry --shell "$wid")"
"$tool" --cells "$WIDTH" "$HEIGHT" >"$work/cells.txt"
cell() { awk -v x="$1" -v y="$2" '$1 == "CELL" && $2 == x && $3 == y { print $4, $5 }' "$work/cells.txt"; }
move() { xdotool mousemove --window "$wid" $(cell "$1" "$2"); }
stroke() {  # cells as x,y ...; a move every 0.15 s
    local first=1 c
    for c in "$@"; do
        move "${c%,*}" "${c#*,}"
        if [ $first = 1 ]; then xdotool mousedown 1; first=0; fi
        sleep 0.15
    done
    xdotool mouseup 1
}
sleep 4; mark "start-popup-and-drop-in"
sleep 3; mark "music-alone"
sleep 4; mark "tutorial-drawing"
stroke 3,1 3,2 3,3 3,4; mark "shot-rows-combo-tutorial-won"
sleep 6; mark "music-alone-2"
sleep 3; mark "too-short-drawing"
stroke 1,2 1,3; sleep 1; mark "cancelled-drawing"
stroke 5,2 5,3 5,0; sleep 1; mark "pause-key"
xdotool key --window "$wid" Escape; sleep 1.5; mark "resume-key"
xdotool key --window "$wid" Escape; sleep 1.5; mark "end"
kill -TERM "$pid"; wait "$pid" 2>/dev/null || true; pid=
echo "== $run"
rate=$(sed -n 's/.*audio: \([0-9]*\) Hz.*/\1/p' "$work/log.txt" | head -1)
python3 - "$work/audio.raw" "$marks" "${rate:-44100}" <<'PY'
import math, struct, sys
raw, marks, rate = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(raw, 'rb').read()
n = len(data) // 8
s = struct.unpack('<%df' % (2 * n), data[:8 * n])
def weigh(ch):
    # the ear's weighting: a +4 dB shelf above ~1.7 kHz and a high-pass below ~40 Hz
    out = []
    def biquad(x, b0, b1, b2, a1, a2):
        y = []; x1 = x2 = y1 = y2 = 0.0
        for v in x:
            r = b0*v + b1*x1 + b2*x2 - a1*y1 - a2*y2
            x2, x1, y2, y1 = x1, v, y1, r; y.append(r)
        return y
    k = math.tan(math.pi * 1681.974450955533 / rate); q = 0.7071752369554196
    vh = 10 ** (3.999843853973347 / 20); vb = vh ** 0.4996667741545416; a0 = 1 + k/q + k*k
    x = biquad(ch, (vh + vb*k/q + k*k)/a0, 2*(k*k - vh)/a0, (vh - vb*k/q + k*k)/a0, 2*(k*k-1)/a0, (1 - k/q + k*k)/a0)
    k = math.tan(math.pi * 38.13547087602444 / rate); q = 0.5003270373238773; a0 = 1 + k/q + k*k
    return biquad(x, 1, -2, 1, 2*(k*k-1)/a0, (1 - k/q + k*k)/a0)
L = weigh(s[0::2]); R = weigh(s[1::2])
e = [l*l + r*r for l, r in zip(L, R)]
w = int(0.4 * rate); hop = rate // 100
pre = [0.0]
for v in e: pre.append(pre[-1] + v)
def loud(a, b):
    best = 0.0
    for i in range(max(0, a), max(a + 1, min(b, n) - w), hop):
        best = max(best, (pre[min(i + w, n)] - pre[i]) / w)
    return -0.691 + 10 * math.log10(best) if best > 1e-12 else -120
m = [l.split() for l in open(marks)]
# The audio started with the game; its file lags the script's clock by the start-up.
total = n / rate; span = float(m[-1][0])
offset = max(0.0, span - total)
print("audio %.1f s captured at %d Hz" % (total, rate))
for (t0, name), (t1, _) in zip(m, m[1:]):
    a = int((float(t0) - offset) * rate); b = int((float(t1) - offset) * rate)
    print("%-32s %6.1f LUFS" % (name, loud(a, b)))
PY
done
