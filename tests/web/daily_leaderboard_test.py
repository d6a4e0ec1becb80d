#!/usr/bin/python3
"""A daily game played in the page reaches the leaderboard: the real page (the browser build)
served by upshot-server with a database of its own, in headless Chromium at a phone's size.

    tests/web/daily_leaderboard_test.py BUILD_WEB_DIR UPSHOT_SERVER UPSHOT_DAILY_PLAYERS

Eleven other players' real games of today are on the board first (played by
upshot_daily_players, sent through the API). Then the page plays: the tutorial's drag, the pause
panel's "Daily board" tapped, drawings dragged cell by cell until the daily game ends by its loss.
The page asks the name once, sends the game's replay, and shows the player's rank and the day's
top 10 as the server found them (the server played the replay itself; the score it ranks is the
one the page's game gave). With the server gone, a second daily game plays on all the same; its
run waits in the page and goes out by itself once the server answers again, without the name being
asked again, and raises the player's best; tapping the player's row on the board plays that run
in the page's replay viewer to the score the server ranked. Screenshots of each step are kept in
UPSHOT_SHOTS_DIR when it is set. Fails with one clear line when the build, browser or driver is
missing.
"""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402  (the browser, the page driver)
from browser_test import Page, fail, step, tap  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "server"))
from server_process import ServerProcess, ServerStartError  # noqa: E402

# The drawings of the two games, found to end the day's board early by a loss on every board:
# lines stood up in one column pile up under the figures until a block reaches the lose row.
STANDING = [[0, 1], [0, 2], [0, 3], [0, 4]]
LEFT = [[0, 1], [1, 1], [2, 1], [3, 1]]
RIGHT = [[4, 1], [5, 1], [6, 1], [7, 1]]
RIVALS = 11


class Server(ServerProcess):
    def __init__(self, binary, web, data):
        # Workers enough for the rivals at once; a generous time for each replay on a busy
        # machine (the default is for a production server).
        super().__init__(binary, ["--web", web, "--data", data, "--rate-limit", "0", "--workers",
                                  "2", "--replay-seconds", "120"],
                         log=open(os.path.join(data, "server.log"), "a"))

    def start(self):
        try:
            return super().start()
        except ServerStartError as error:
            fail(str(error))

    def api(self, path, body=None):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=body,
                                         method="POST" if body is not None else "GET")
        try:
            with urllib.request.urlopen(request, timeout=300) as response:
                return response.status, json.loads(response.read())
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"{}")


def rivals(players_tool, server, work, today):
    """Eleven real games of today by other players, sent through the API."""
    out = os.path.join(work, "rivals")
    made = subprocess.run([players_tool, "--date", today, "--games", str(RIVALS), "--out", out],
                          capture_output=True, text=True)
    if made.returncode != 0:
        fail("the rivals' games could not be played: " + made.stderr.strip())
    for n in range(RIVALS):
        with open(os.path.join(out, "game-%d.json" % n), "rb") as f:
            status, body = server.api("/api/v1/runs?player=rival-%04d&name=Rival%%20%d" % (n, n),
                                      f.read())
        if status != 201:
            fail("a rival's real game was refused: %d %s" % (status, body))


def play_daily(page, drawings):
    """Starts today's daily board from the pause panel (again, once a daily game has ended) and
    drags `drawings` one a turn, then standing lines, until the game ends; returns the game's
    final state by the page and its turns."""
    state = page.dump()
    if state["panel"] == "GameoverLose":
        tap(page, "Continue")
        page.wait("the summary to close", lambda: page.dump()["panel"] is None, 20)
    tap(page, "Pause")
    page.wait("the pause panel", lambda: page.dump()["panel"] == "Pause", 20)
    if state["game"]["mode"] != "daily":
        tap(page, "Mode")
    else:
        tap(page, "AskRestart")
        time.sleep(0.5)
        if page.dump()["panel"] == "ConfirmRestart":
            tap(page, "Restart")
    page.wait("a fresh daily board", lambda: (lambda g: g and g["mode"] == "daily" and
                                              not g["over"] and g["turns"] == 0)(
        page.dump()["game"]), 20)
    page.settle()
    for turn in range(30):
        drawing = drawings[turn] if turn < len(drawings) else STANDING
        page.touch_drag(drawing)
        state = page.wait("the turn to end", lambda: (lambda s: s if s["game"]["over"] or (
            s["game"]["turns"] == turn + 1 and s["canDraw"] and s["panel"] is None) else None)(
            page.dump()), 60)
        if state["game"]["over"]:
            return state, turn + 1
    fail("the daily game did not end in 30 turns")


def leaderboard_text(page):
    return page.js("const p = document.getElementById('upshot-leaderboard');"
                   "return p ? p.innerText : null;")


def board_rows(page):
    return page.js("return Array.from(document.querySelectorAll('.upshot-leaderboard-row'))"
                   ".map((r) => Array.from(r.children).map((c) => c.textContent));")


def check_board(page, server, today, player, what):
    """The page's rank line and rows are the server's own for this player and day."""
    # The page shows the board once the server has answered the run (it replays it first).
    page.wait(what + ": the board on the page", lambda: page.js(
        "return !!document.getElementById('upshot-leaderboard-rank');"), 120)
    status, top = server.api("/api/v1/daily/%s/top?limit=10" % today)
    status2, standing = server.api("/api/v1/daily/%s/players/%s?around=0" % (today, player))
    if status != 200 or status2 != 200:
        fail("%s: the server has no standing for the page's player (%d, %d)"
             % (what, status, status2))
    want_rank = "Your rank: %d of %d" % (standing["rank"], top["players"])
    page.wait("%s: the rank line %r" % (what, want_rank), lambda: page.js(
        "const r = document.getElementById('upshot-leaderboard-rank');"
        "return r && r.textContent;") == want_rank, 30)
    want_rows = [[str(r["rank"]), r["name"], str(r["score"])] for r in top["rows"]]
    rows = board_rows(page)
    if rows[:len(want_rows)] != want_rows:
        fail("%s: the page's top rows %s are not the server's %s" % (what, rows, want_rows))
    own = [r for r in standing["rows"] if r.get("you")][0]
    yours = page.js("return Array.from(document.querySelectorAll('.upshot-leaderboard-row.yours'))"
                    ".map((r) => Array.from(r.children).map((c) => c.textContent));")
    if yours != [[str(own["rank"]), own["name"], str(own["score"])]]:
        fail("%s: the player's own row shows as %s, not %s" % (what, yours, own))
    return standing


def main():
    if len(sys.argv) < 4:
        fail("usage: daily_leaderboard_test.py BUILD_WEB_DIR UPSHOT_SERVER UPSHOT_DAILY_PLAYERS")
    folder, server_binary, players_tool = sys.argv[1:4]
    if not os.path.isfile(os.path.join(folder, "index.html")):
        fail(f"{folder}/index.html not found: the browser build was not built (`make web`)")
    work = tempfile.mkdtemp(prefix="upshot-daily-board-")
    shots = os.environ.get("UPSHOT_SHOTS_DIR") or os.path.join(work, "shots")
    os.makedirs(shots, exist_ok=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    server = Server(server_binary, folder, data)
    url = server.start()
    driver = None
    try:
        rivals(players_tool, server, work, today)
        step(f"{RIVALS} rivals' real games of {today} are on the board")
        driver = browser_test.open_browser(os.path.join(work, "profile"))
        page = Page(driver, url)
        page.load()
        page.settle()
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                               "assets", "scenes", "game.json")) as f:
            page.touch_drag(json.load(f)["TutorialAllowedDrawPoints"])
        page.wait("the tutorial to end", lambda: not page.dump()["isTutorial"],
                  browser_test.TUTORIAL_END_SECONDS)

        # The first daily game, with the server up.
        state, turns = play_daily(page, [STANDING])
        page.wait("the name to be asked", lambda: page.js(
            "return !!document.getElementById('upshot-leaderboard-name');"), 30)
        page.screenshot(os.path.join(shots, "1-name.png"))
        name_box = driver.find_element("id", "upshot-leaderboard-name")
        name_box.send_keys("Ann")
        driver.find_element("id", "upshot-leaderboard-ok").click()
        player = page.js("return localStorage.getItem('upshot.leaderboard.player');")
        standing = check_board(page, server, today, player, "the first game")
        own = [r for r in standing["rows"] if r.get("you")][0]
        if own["name"] != "Ann":
            fail("the board shows the page's player as %r, not as named" % own["name"])
        status, top = server.api("/api/v1/daily/%s/top?limit=100" % today)
        if top["players"] != RIVALS + 1 or len(board_rows(page)) < 10:
            fail("the page shows %d rows of %d players" % (len(board_rows(page)), top["players"]))
        first_score = own["score"]
        page.screenshot(os.path.join(shots, "2-rank.png"))
        step(f"a daily game of {turns} turns played in the page is ranked {standing['rank']} of "
             f"{top['players']} with the {first_score} points the server found; the top 10 shown")

        # The server goes away: the next daily game plays all the same, and its run waits.
        server.kill()
        driver.find_element("css selector", "#upshot-leaderboard button").click()
        state, turns = play_daily(page, [LEFT, RIGHT, LEFT])
        page.wait("the page to say the run is sent later", lambda: "sent later" in (
            leaderboard_text(page) or ""), 30)
        if page.js("return UpshotLeaderboard.pendingCount();") != 1:
            fail("the run made while the server was down was not kept")
        page.screenshot(os.path.join(shots, "3-offline.png"))
        step(f"with no server a daily game of {turns} turns played to its end; its run waits")

        # Back again: the run goes out by itself, the name is not asked again.
        server.start()
        page.wait("the waiting run to go out", lambda: page.js(
            "return UpshotLeaderboard.pendingCount() === 0;"), 120)
        if page.js("return !!document.getElementById('upshot-leaderboard-name');"):
            fail("the name was asked a second time")
        standing = check_board(page, server, today, player, "the run sent later")
        own = [r for r in standing["rows"] if r.get("you")][0]
        if own["score"] <= first_score:
            fail("the run sent later did not raise the player's best (%d)" % own["score"])
        page.screenshot(os.path.join(shots, "4-sent-later.png"))
        step(f"once the server answered again the kept run went out: best {own['score']}, "
             f"rank {standing['rank']}")

        # A row of the board opens its game in the replay viewer: the player's own row, tapped
        # where the page draws it, plays the stored run to the score the server ranked.
        box = page.js("const r = document.querySelector('.upshot-leaderboard-row.yours')"
                      ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];")
        for kind, buttons in (("mouseMoved", 0), ("mousePressed", 1), ("mouseReleased", 0)):
            page.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": box[0], "y": box[1], "button": "left", "buttons": buttons,
                "clickCount": 1})
            time.sleep(0.05)
        def watched():
            return json.loads(page.js(
                "return Module.ccall('upshot_web_watch_state', 'string', [], [])"))
        page.wait("the tapped row's game to be watched", lambda: watched()["watching"], 60)
        if page.js("return !!document.getElementById('upshot-leaderboard');"):
            fail("the board stayed over the game it opened")
        state = page.wait("the watched run to be played to its end",
                          lambda: (lambda s: s if s.get("done") else None)(watched()), 240)
        if state["problem"] or state["result"].get("score") != own["score"]:
            fail("the tapped row's game ended as %s (%s), the server ranked %d"
                 % (state["result"], state["problem"], own["score"]))
        step(f"the player's row, tapped, played its run in the page's viewer to the "
             f"{own['score']} points the server ranked")

        page.take_console()
        errors = [e["message"] for e in page.console if e["level"] == "SEVERE" and
                  "Failed to load resource" not in e["message"] and
                  "ERR_CONNECTION_REFUSED" not in e["message"]]
        if errors:
            fail("the console shows errors: " + "; ".join(errors))
        step("PASS")
    finally:
        if driver:
            driver.quit()
        server.stop()
        if not os.environ.get("UPSHOT_SHOTS_DIR"):
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
