#!/usr/bin/python3
"""The page's leaderboard (web/leaderboard.js) in headless Chromium against the server program
over the scripted verifier: a daily game's run is sent with the name asked once, the rank and the
top rows show, a run made while the server is down waits in the page and goes out when it is back,
and a row opens its game in the replay viewer.

    tests/web/leaderboard_test.py path/to/upshot_server_scripted
"""
import datetime
import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402  (its browser set-up)

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench"))
import ServerLoad  # noqa: E402  (the scripted replays)
sys.path.insert(0, os.path.join(HERE, "..", "server"))
from server_process import ServerProcess, ServerStartError  # noqa: E402

PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>board</title></head><body>
<script>var Module = { upshotWatchReplay: function (bytes) { window.watched = Array.from(bytes); } };</script>
<script src="leaderboard.js"></script></body></html>"""


def fail(message):
    print("LeaderboardPageTest: FAIL: " + message)
    sys.exit(1)


def wait_for(what, test, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = test()
        if value:
            return value
        time.sleep(0.05)
    fail("gave up waiting for " + what)


def main():
    binary = sys.argv[1]
    work = tempfile.mkdtemp(prefix="upshot-leaderboard-")
    os.makedirs(os.path.join(work, "web"))
    shutil.copy(os.path.join(HERE, "..", "..", "web", "leaderboard.js"), os.path.join(work, "web"))
    with open(os.path.join(work, "web", "index.html"), "w") as f:
        f.write(PAGE)
    today = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d")
    first = list(ServerLoad.scripted_replay(today, 40, 1))
    second = list(ServerLoad.scripted_replay(today, 99, 2))
    server = ServerProcess(binary, ["--web", os.path.join(work, "web"), "--data",
                                    os.path.join(work, "data"), "--rate-limit", "0", "--workers",
                                    "1"])
    try:
        url = server.start()
    except ServerStartError as error:
        fail(str(error))
    driver = browser_test.open_browser(os.path.join(work, "profile"))
    try:
        driver.get(url)
        run = driver.execute_script

        run("UpshotLeaderboard.submit(arguments[0], new Uint8Array(arguments[1]));", today, first)
        wait_for("the name to be asked", lambda: run(
            "return !!document.getElementById('upshot-leaderboard-name');"))
        run("document.getElementById('upshot-leaderboard-name').value = '  <b>Ann</b> ';"
            "document.getElementById('upshot-leaderboard-ok').click();")
        rank = wait_for("the rank", lambda: run(
            "const r = document.getElementById('upshot-leaderboard-rank'); return r && r.textContent;"))
        if rank != "Your rank: 1 of 1":
            fail("rank line: " + rank)
        names = run("return Array.from(document.querySelectorAll('.upshot-leaderboard-row b')).length;")
        if names:
            fail("a name was read as markup")

        # The server goes away: the next run waits in the page.
        server.terminate()
        run("UpshotLeaderboard.submit(arguments[0], new Uint8Array(arguments[1]));", today, second)
        wait_for("the page to say it will send it later", lambda: run(
            "const p = document.getElementById('upshot-leaderboard');"
            "return p && p.textContent.includes('sent later');"))
        if run("return UpshotLeaderboard.pendingCount();") != 1:
            fail("the run made offline was not kept")

        # Back again: the waiting run goes out, and the name is not asked again.
        try:
            server.start()
        except ServerStartError as error:
            fail(str(error))
        run("UpshotLeaderboard.flush();")
        wait_for("the waiting run to go out", lambda: run("return UpshotLeaderboard.pendingCount() === 0;"))
        top = wait_for("the new best on the board", lambda: run(
            "const rows = document.querySelectorAll('.upshot-leaderboard-row');"
            "return rows.length === 1 && rows[0].textContent.endsWith('99') && rows[0].textContent;"))
        if "<b>Ann</b>" not in top:
            fail("the row does not show the name as sent: " + top)
        if run("return !!document.getElementById('upshot-leaderboard-name');"):
            fail("the name was asked twice")

        # A row opens its game.
        run("document.querySelector('.upshot-leaderboard-row').click();")
        watched = wait_for("the replay viewer", lambda: run("return window.watched || null;"))
        if watched != second:
            fail("the viewer got other bytes than the stored run")
        print("LeaderboardPageTest: the run, the rank, the offline wait and the replay row work")
    finally:
        driver.quit()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
