#!/usr/bin/python3
"""Figures of the browser build (a benchmark script, not a test):

- the gzip-compressed size (level 9) of every file the page loads;
- the time from navigation to the first drawn frame in headless Chromium at a phone's size
  (390 x 844, device pixel ratio 3), over a few loads with a fresh profile each;
- the frame interval over a few seconds of play (the tutorial's drag and the turns after it),
  and over a few seconds at rest, from the page's animation frames, and how busy the page's main
  thread is in each (at rest the page steps the game but draws nothing).

    bench/WebBench.py [BUILD_WEB_DIR] [LOADS]      defaults: build-web, 5
"""
import gzip
import json
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser_test as page_driver  # noqa: E402  (the browser test's page driver)

PAGE_FILES = ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest",
              "sw.js", "icon.svg", "icon-192.png"]

FRAME_SAMPLER = """
window.upshotFrames = [];
let last = performance.now();
function sample(now) { window.upshotFrames.push(now - last); last = now; requestAnimationFrame(sample); }
requestAnimationFrame(sample);
"""


def sizes(folder):
    rows, raw_total, gz_total = [], 0, 0
    for name in PAGE_FILES:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        data = open(path, "rb").read()
        packed = len(gzip.compress(data, 9))
        rows.append((name, len(data), packed))
        raw_total += len(data)
        gz_total += packed
    return rows, raw_total, gz_total


def busy(page):
    """The page's main-thread task time so far, in seconds (DevTools' Performance metrics)."""
    metrics = page.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def frames(page, seconds):
    page.js("window.upshotFrames = [];")
    time.sleep(seconds)
    samples = page.js("return window.upshotFrames.slice(1);")
    samples.sort()
    return (statistics.mean(samples), samples[int(len(samples) * 0.95)], len(samples) / seconds)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    loads = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    rows, raw_total, gz_total = sizes(folder)
    print("file                   bytes    gzip -9")
    for name, raw, packed in rows:
        print(f"{name:20s} {raw:9d} {packed:9d}")
    print(f"{'everything':20s} {raw_total:9d} {gz_total:9d}")

    server, url = page_driver.serve(folder)
    first_frames = []
    try:
        for i in range(loads):
            with tempfile.TemporaryDirectory() as work:
                driver = page_driver.open_browser(os.path.join(work, "profile"))
                try:
                    page = page_driver.Page(driver, url)
                    page.load()
                    page.wait("the first frame", lambda: page.js("return Module.firstFrameMs"))
                    first_frames.append(page.js("return Module.firstFrameMs"))
                    if i == loads - 1:
                        page.js(FRAME_SAMPLER)
                        page.driver.execute_cdp_cmd("Performance.enable", {})
                        page.settle()
                        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                               "assets", "scenes", "game.json")) as f:
                            cells = json.load(f)["TutorialAllowedDrawPoints"]
                        page.js("window.upshotFrames = [];")
                        before = busy(page)
                        page.touch_drag(cells)
                        time.sleep(3)
                        play_busy = (busy(page) - before) / 3
                        play = page.js("return window.upshotFrames.slice(1);")
                        play.sort()
                        # At rest: the debris has fallen out of view and the popups are gone.
                        page.settle()
                        time.sleep(6)
                        before = busy(page)
                        rest = frames(page, 3)
                        rest_busy = (busy(page) - before) / 3
                finally:
                    driver.quit()
    finally:
        server.shutdown()
    first_frames.sort()
    print(f"navigation to first drawn frame: median {statistics.median(first_frames):.0f} ms "
          f"(min {first_frames[0]:.0f}, max {first_frames[-1]:.0f}, {loads} loads)")
    print(f"frame interval during play: mean {statistics.mean(play):.1f} ms, "
          f"95th percentile {play[int(len(play) * 0.95)]:.1f} ms")
    print(f"frame interval at rest: mean {rest[0]:.1f} ms, 95th percentile {rest[1]:.1f} ms")
    print(f"main thread busy: {play_busy * 1000:.0f} ms a second during play, "
          f"{rest_busy * 1000:.0f} ms a second at rest")


if __name__ == "__main__":
    main()
