#!/usr/bin/env bash
# upshot-server with the game's own verifier on real replays: a daily game recorded by the
# headless game is ranked with the score the server finds; the same game with its score or a
# drawing edited, or a board of another day, is refused and changes nothing.
#   tests/server/real_replay_test.sh path/to/upshot path/to/upshot-server
set -euo pipefail
game=${1:?usage: real_replay_test.sh path/to/upshot path/to/upshot-server}
server=${2:?usage: real_replay_test.sh path/to/upshot path/to/upshot-server}
work=$(mktemp -d /tmp/upshot-real-replay-XXXXXX)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "real_replay_test: FAIL: $*" >&2; exit 1; }

today=$(date -u +%F)
old=$(date -u -d '3 days ago' +%F)
"$game" --headless --daily "$today" --autoplay 8 --save-dir "$work/today" >/dev/null
"$game" --headless --daily "$old" --autoplay 8 --save-dir "$work/old" >/dev/null
replay="$work/today/replays/daily-$today.json"
[ -f "$replay" ] || fail "the game recorded no daily replay"
/usr/bin/python3 - "$replay" "$work" <<'PY'
import json, sys
replay, work = sys.argv[1], sys.argv[2]
game = json.load(open(replay))
edited = dict(game, result=dict(game["result"], score=game["result"]["score"] + 1000))
json.dump(edited, open(work + "/score.json", "w"), separators=(",", ":"))
moved = dict(game, turns=list(game["turns"]))
moved["turns"][0] = "0,1 1,1 2,1 3,1" if moved["turns"][0] != "0,1 1,1 2,1 3,1" else "4,1 5,1 6,1 7,1"
json.dump(moved, open(work + "/drawing.json", "w"), separators=(",", ":"))
PY

# A generous time per replay: a sanitized debug build plays one many times slower.
"$server" --port 0 --data "$work/srv" --workers 2 --replay-seconds 300 --web "$work/none" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 100); do grep -q 'http://' "$work/out" 2>/dev/null && break; sleep 0.1; done
port=$(grep -o '127.0.0.1:[0-9]*' "$work/out" | cut -d: -f2)
[ -n "$port" ] || fail "the server did not start: $(cat "$work/err")"
post() {  # FILE PLAYER -> "STATUS BODY"
  curl -s -o "$work/body" -w '%{http_code}' --data-binary @"$1" \
    "http://127.0.0.1:$port/api/v1/runs?player=$2&name=Tester"
  echo " $(cat "$work/body")"
}
expect() {  # WHAT ANSWER STATUS CODE
  case "$2" in "$3"*"$4"*) ;; *) fail "$1: expected $3 $4, got $2" ;; esac
}

expect "an edited score" "$(post "$work/score.json" player-score)" 422 '"result-mismatch"'
expect "an edited drawing" "$(post "$work/drawing.json" player-drawing)" 422 '"error"'
expect "another day's board" "$(post "$work/old/replays/daily-$old.json" player-old)" 422 '"wrong-date"'
board=$(curl -s "http://127.0.0.1:$port/api/v1/daily/$today/top")
expect "the board after refusals" "200 $board" 200 '"players":0'

recorded=$(/usr/bin/python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['result']['score'])" "$replay")
answer=$(post "$replay" player-real)
expect "the real game" "$answer" 201 "\"score\":$recorded,"
board=$(curl -s "http://127.0.0.1:$port/api/v1/daily/$today/top")
expect "the board" "200 $board" 200 '"players":1'
# The desktop game sends its daily game itself; with no server it keeps it and sends it on a
# later run.
desk=$("$game" --headless --daily "$today" --autoplay 30 --save-dir "$work/desk" \
         --server "http://127.0.0.1:1" --name Desk)
case "$desk" in *"sent later"*) ;; *) fail "the desktop game without a server said: $desk" ;; esac
ls "$work/desk/leaderboard/pending/"*.replay >/dev/null 2>&1 || fail "the unsent game was not kept"
desk=$("$game" --headless --frames 1 --save-dir "$work/desk" --server "http://127.0.0.1:$port")
case "$desk" in *"rank "*" of 2"*) ;; *) fail "the kept game was not sent later: $desk" ;; esac
ls "$work/desk/leaderboard/pending/"*.replay >/dev/null 2>&1 && fail "a sent game is still pending"
board=$(curl -s "http://127.0.0.1:$port/api/v1/daily/$today/top")
expect "the desktop's name" "200 $board" 200 '"name":"Desk"'

echo "real_replay_test: the real game ranked with $recorded points; edited score, edited drawing and another day refused; the desktop game's run sent once the server answered"
