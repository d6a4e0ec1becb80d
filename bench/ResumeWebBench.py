#!/usr/bin/python3
"""How long the page takes to come back to a game left in the middle (a benchmark script, not a
test): headless Chromium at a phone's size; the time the page's game takes to build its scene
(Module.gameStartMs) with no game in progress, and with a free game of 30 and of 100 turns saved
in the page's storage, which the page rebuilds from its drawings before its first frame, and
navigation to the first drawn frame. Unthrottled and with the CPU slowed 4x.
The saved games are played natively by the built-in player (the same designer data, so the page
takes them).

    bench/ResumeWebBench.py [--loads N] [BUILD_DIR] [BUILD_WEB_DIR]

Prints the medians; the build's difference to the start without a game is the rebuild.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser_test as page_driver  # noqa: E402  (the browser test's page driver)


def saved_game(build, turns, work):
    """game.json of a game the built-in player left after `turns` turns."""
    folder = os.path.join(work, f"save-{turns}")
    subprocess.run([os.path.join(build, "upshot"), "--headless", "--seed", "7", "--autoplay",
                    str(turns), "--save-dir", folder], check=True, capture_output=True)
    with open(os.path.join(folder, "game.json")) as f:
        return f.read()


def first_frames(page, game_json, loads, cpu_rate):
    """(milliseconds building the game, milliseconds from navigation to the first frame), one
    a load, with `game_json` (or no game) saved before each."""
    driver = page.driver
    times = []
    for _ in range(loads):
        if game_json is None:
            page.js("try { FS.unlink('/save/game.json'); } catch (e) {} Module.upshotWriteSaves();")
        else:
            page.js(f"FS.writeFile('/save/game.json', {game_json!r}); Module.upshotWriteSaves();")
        time.sleep(1.0)  # written back to the browser's storage
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": cpu_rate})
        page.load()
        page.wait("the first frame", lambda: page.js("return Module.firstFrameMs"), 120)
        times.append((page.js("return Module.gameStartMs"), page.js("return Module.firstFrameMs")))
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 1})
        state = page.settle()
        resumed = state["game"]["turns"] if state["game"] else 0
        if game_json is not None and resumed == 0:
            page_driver.fail("the page did not resume the saved game")
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("web", nargs="?", default=os.path.join(ROOT, "build-web"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="upshot-resume-bench-")
    games = {turns: saved_game(args.build, turns, work) for turns in (30, 100)}
    server, url = page_driver.serve(args.web)
    driver = page_driver.open_browser(os.path.join(work, "profile"))
    try:
        page = page_driver.Page(driver, url)
        page.load()
        page.settle()
        def medians(times):
            return (statistics.median(t[0] for t in times),
                    statistics.median(t[1] for t in times))

        for cpu_rate in (1, 4):
            build, frame = medians(first_frames(page, None, args.loads, cpu_rate))
            line = (f"CPU {cpu_rate}x: no game in progress: the game built in {build:.0f} ms, "
                    f"first frame at {frame:.0f} ms")
            for turns, text in games.items():
                b, f = medians(first_frames(page, text, args.loads, cpu_rate))
                line += (f"; {turns} turns rebuilt: built in {b:.0f} ms (+{b - build:.0f}), "
                         f"first frame at {f:.0f} ms")
            print(line, flush=True)
    finally:
        driver.quit()
        server.shutdown()


if __name__ == "__main__":
    main()
