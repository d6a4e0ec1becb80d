#!/usr/bin/env bash
# kill -9 during saves, with two copies of the game on one save folder: each round starts two
# headless games at once on the same folder (the built-in player saves the stats, the game in
# progress, the store, the progress file and the analytics log after every turn), kills both
# with SIGKILL at a random moment, and then checks that every saved file is readable (whole JSON,
# the progress file's Base64 of JSON, whole analytics lines) and that no lasting stat went
# backwards. Prints one line of figures; exits 1 on the first fault.
#   bench/SaveStress.sh path/to/upshot [ROUNDS]        (default 300 rounds)
set -uo pipefail
game=${1:?usage: bench/SaveStress.sh path/to/upshot [ROUNDS]}
rounds=${2:-300}
save=$(mktemp -d /tmp/upshot-save-stress-XXXXXX)
trap 'rm -rf "$save"' EXIT

check() {  # check SAVE_FOLDER PREVIOUS_STATS -> prints the stats as "games rows seconds"
    /usr/bin/python3 - "$1" "$2" <<'PY'
import base64, json, os, sys
folder, previous = sys.argv[1], sys.argv[2].split()
def fail(why):
    print("FAULT: " + why); sys.exit(1)
def whole(name, text):
    try:
        return json.loads(text)
    except ValueError as e:
        fail(f"{name} is not whole JSON ({e}): {text[:120]!r}")
for name in ("prefs.json", "stats.json", "game.json"):
    path = os.path.join(folder, name)
    if os.path.exists(path):
        whole(name, open(path, encoding="utf-8").read())
path = os.path.join(folder, "qvpp")
if os.path.exists(path):
    try:
        text = base64.b64decode(open(path).read(), validate=True).decode("utf-8")
    except Exception as e:
        fail(f"qvpp is not Base64 of UTF-8 ({e})")
    whole("qvpp", text)
for name in ("analytics.jsonl", "analytics.jsonl.1"):
    path = os.path.join(folder, name)
    if os.path.exists(path):
        for n, line in enumerate(open(path, encoding="utf-8").read().splitlines()):
            whole(f"{name} line {n + 1}", line)
stats = {}
path = os.path.join(folder, "stats.json")
if os.path.exists(path):
    stats = json.load(open(path))
now = [stats.get("gamesPlayed", 0), stats.get("totalRows", 0), stats.get("timePlayed", 0)]
for name, before, after in zip(("gamesPlayed", "totalRows", "timePlayed"), previous, now):
    if float(after) < float(before):
        fail(f"{name} went back from {before} to {after}")
if any(name.endswith(".corrupt") for name in os.listdir(folder)):
    fail("a file was found unreadable and kept aside: " + ", ".join(os.listdir(folder)))
print(*now)
PY
}

stats="0 0 0"
start=$(date +%s)
for ((round = 1; round <= rounds; round++)); do
    "$game" --headless --seed "$round" --save-dir "$save" --autoplay 400 >/dev/null 2>&1 &
    first=$!
    "$game" --headless --seed "$((round + 100000))" --save-dir "$save" --autoplay 400 \
        >/dev/null 2>&1 &
    second=$!
    sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", 0.05 + (r % 1500) / 1000 }')"
    kill -9 "$first" "$second" 2>/dev/null
    wait "$first" "$second" 2>/dev/null
    if ! now=$(check "$save" "$stats"); then
        echo "round $round: $now"
        exit 1
    fi
    stats=$now
done
temporaries=$(find "$save" -name '*.tmp*' | wc -l)
echo "save stress: $rounds rounds of two writers killed with SIGKILL in $(($(date +%s) - start)) s:" \
     "every file readable, no stat went back (games rows seconds now: $stats);" \
     "$temporaries temporary file(s) of killed saves left for the next start to clear"
