#!/usr/bin/python3
"""The page's replay viewer in headless Chromium, cross-checked with the native game:

    tests/web/replay_viewer_test.py BUILD_WEB_DIR NATIVE_UPSHOT

A damaged `#r=` link shows a message in the game and a normal game starts; a game played in the
page (the tutorial and a mouse drawing) is kept as a replay that the native game verifies to the
same result (`upshot --headless --replay FILE --verify` exits 0); a native replay handed to
Module.upshotWatchReplay over that game first asks (Keep playing leaves the game as it was), and
it, and a native replay opened as a `#r=` link (made here by the link
format of docs/replay-format.md), play in the page to the final line the native game prints for
the file. Fails with one clear line when the build, the browser or its driver is missing.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402  (its browser set-up and page driver)
from browser_test import fail, step, tap  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def varint(n):
    out = bytearray()
    while n >= 0x80:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    out.append(n)
    return bytes(out)


STEPS = {(1, 0): 0, (0, 1): 1, (-1, 0): 2, (0, -1): 3}


def link_of(replay, width):
    """The `r=` fragment of a replay file's game, by the documented link format."""
    flags = (1 if replay["mode"] == "daily" else 0) | (2 if replay["tutorial"] else 0)
    out = bytearray([1, flags])
    if flags & 1:
        y, m, d = (int(p) for p in replay["date"].split("-"))
        import datetime
        out += varint((datetime.date(y, m, d) - datetime.date(1970, 1, 1)).days)
    out += replay["seed"].to_bytes(4, "little")
    out += int(replay["data"], 16).to_bytes(8, "little")
    out.append(width)
    out += varint(len(replay["turns"]))
    for turn in replay["turns"]:
        cells = [tuple(int(v) for v in c.split(",")) for c in turn.split(" ")]
        steps = [STEPS.get((b[0] - a[0], b[1] - a[1])) for a, b in zip(cells, cells[1:])]
        first = cells[0][0] + cells[0][1] * width
        if len(cells) == 4 and first < 128 and None not in steps:
            out.append(0x80 | first)
            out.append(steps[0] | steps[1] << 2 | steps[2] << 4)
        else:
            out.append(len(cells))
            for x, y in cells:
                out += varint(x + y * width)
    out += zlib.crc32(bytes(out)).to_bytes(4, "little")
    return "r=" + base64.urlsafe_b64encode(bytes(out)).decode().rstrip("=")


def native(upshot, *args):
    return subprocess.run([upshot, *args], capture_output=True, text=True, timeout=300)


def record_native(upshot, work, name, *args):
    """A replay the native game keeps after a headless run: its path."""
    save = os.path.join(work, name)
    r = native(upshot, "--headless", "--save-dir", save, *args)
    if r.returncode != 0:
        fail(f"the native run {args} failed: {r.stderr.strip()}")
    files = sorted(os.listdir(os.path.join(save, "replays")))
    return os.path.join(save, "replays", files[0])


def native_line(upshot, path):
    r = native(upshot, "--headless", "--replay", path)
    if r.returncode != 0:
        fail(f"the native game refused {path}: {r.stderr.strip()}")
    return json.loads(r.stdout.strip())


def watch_state(page):
    return json.loads(page.js("return Module.ccall('upshot_web_watch_state', 'string', [], [])"))


def ask_to_watch(page, data, answer):
    """Hands the page a replay over the player's game with progress: the game asks first, and
    the player answers with the button of `answer` ("Back" keeps the game, "Confirm" watches)."""
    if not page.js(f"return Module.upshotWatchReplay(new Uint8Array({data}))"):
        fail("Module.upshotWatchReplay refused a native replay")
    page.wait("the game to ask before it sets the player's game aside",
              lambda: page.dump()["panel"] == "ConfirmWatch", 20)
    if watch_state(page)["watching"]:
        fail("the replay took the board before the player said yes")
    time.sleep(0.5)  # the panel fades in
    tap(page, answer)


def press_key(page, key, code, vk):
    for kind in ("keyDown", "keyUp"):
        event = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk}
        if len(key) == 1:
            event["text"] = key
        page.driver.execute_cdp_cmd("Input.dispatchKeyEvent", event)
    time.sleep(0.1)


def click(page, point):
    for kind, buttons in (("mouseMoved", 0), ("mousePressed", 1), ("mouseReleased", 0)):
        page.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
            "type": kind, "x": point[0], "y": point[1], "button": "left", "buttons": buttons,
            "clickCount": 1})
        time.sleep(0.05)


def watch_to_end(page, expected, what):
    page.wait(f"{what} to be watched", lambda: watch_state(page)["watching"], 30)
    # The player's click on the board draws nothing there (and gives the page the keys); the
    # key 4 is the viewer's fastest speed.
    def fastest():
        # A page that lost the focus (a link pasted into its address) pauses; Escape resumes.
        if page.dump()["panel"] == "Pause":
            press_key(page, "Escape", "Escape", 27)
        click(page, page.cell(3, 2))
        press_key(page, "4", "Digit4", 52)
        return watch_state(page).get("speed") == 4
    page.wait(f"{what} to be watched at 4x", fastest, 20)
    state = page.wait(f"{what} to be played to its end",
                      lambda: (lambda s: s if s.get("done") else None)(watch_state(page)), 240)
    if state["problem"]:
        fail(f"{what} stopped: {state['problem']}")
    if state["result"] != expected:
        fail(f"{what} ended as {state['result']}, the native game as {expected}")
    if page.dump()["panel"] != "GameoverLose":
        fail(f"{what} did not end on the summary")
    step(f"{what} played in the page to the native line {json.dumps(expected)}")


def main():
    if len(sys.argv) < 3:
        fail("usage: replay_viewer_test.py BUILD_WEB_DIR NATIVE_UPSHOT")
    folder, upshot = sys.argv[1], sys.argv[2]
    if not os.path.isfile(os.path.join(folder, "index.html")):
        fail(f"{folder}/index.html not found: the browser build was not built (`make web`)")
    if not os.access(upshot, os.X_OK):
        fail(f"{upshot} is not the native game")
    with open(os.path.join(HERE, "..", "..", "assets", "scenes", "game.json")) as f:
        game = json.load(f)
    width = game["GridSize"][0]
    tutorial_cells = game["TutorialAllowedDrawPoints"]
    work = tempfile.mkdtemp(prefix="upshot-viewer-test-")
    daily = record_native(upshot, work, "daily", "--daily", "2026-12-25", "--autoplay", "40")
    free = record_native(upshot, work, "free", "--seed", "11", "--autoplay", "12")
    server, url = browser_test.serve(folder)
    driver = browser_test.open_browser(os.path.join(work, "profile"))
    try:
        # A damaged link: a message in the game, and the player's own game starts.
        with open(free) as f:
            good = link_of(json.load(f), width)
        damaged = good[:12] + ("A" if good[12] != "A" else "B") + good[13:]
        page = browser_test.Page(driver, url + "#" + damaged)
        page.load()
        state = page.settle()
        notice = state["hud"].get("notice", "")
        if watch_state(page)["watching"] or "can't be played back" not in notice:
            fail(f"a damaged link did not say so (notice {notice!r})")
        if not state["isTutorial"]:
            fail("after a damaged link the player's own game did not start")
        step(f"a damaged link says: {notice}")

        # A game played in the page, kept when the page's viewer takes over the board.
        page.touch_drag(tutorial_cells)
        page.wait("the tutorial to end", lambda: not page.dump()["isTutorial"],
                  browser_test.TUTORIAL_END_SECONDS)
        page.settle()
        page.mouse_drag([[0, 1], [1, 1], [2, 1], [3, 1]])
        page.wait("the mouse's drawing to be taken",
                  lambda: page.dump()["game"]["turns"] >= 2, 10)
        page.settle()
        with open(daily, "rb") as f:
            daily_bytes = list(f.read())
        # The game asks first; Keep playing leaves the player's game on the board as it was.
        before = page.dump()
        ask_to_watch(page, daily_bytes, "Back")
        after = page.wait("the player's game to go on", lambda: (lambda s: s if s["panel"] is None
                                                                 and not s["paused"] else None)(
            page.dump()), 20)
        if watch_state(page)["watching"] or after["game"] != before["game"] or \
                after["grid"] != before["grid"]:
            fail(f"Keep playing did not keep the game: {before['game']} became {after['game']}")
        step("a replay asked for over the player's game asks first; Keep playing keeps it")
        ask_to_watch(page, daily_bytes, "Confirm")
        watch_to_end(page, native_line(upshot, daily), "a native daily replay")
        names = page.js("return FS.readdir('/save/replays')")
        kept = [n for n in names if n.startswith("game-")]
        if not kept:
            fail(f"the page kept no replay of its game: /save/replays holds {names}")
        recorded = os.path.join(work, "page-game.json")
        with open(recorded, "w") as f:
            f.write(page.js(f"return FS.readFile('/save/replays/{kept[-1]}', {{encoding: 'utf8'}})"))
        check = native(upshot, "--headless", "--replay", recorded, "--verify")
        if check.returncode != 0:
            fail(f"the page's replay does not verify natively (exit {check.returncode}): "
                 f"{check.stderr.strip()}")
        step(f"the page's replay verifies natively: {check.stdout.strip()}")

        # A native game opened by its link.
        page = browser_test.Page(driver, url + "#" + good)
        page.load()
        watch_to_end(page, native_line(upshot, free), "a native free game opened by its link")
        page.take_console()
        errors = [e for e in page.console if e["level"] == "SEVERE"]
        if errors:
            fail("the console shows errors: " + "; ".join(e["message"] for e in errors))
        step("PASS")
    finally:
        driver.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
