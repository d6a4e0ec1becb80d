#!/usr/bin/python3
"""Figures of the browser build the way a phone sees them (a benchmark script, not a test), in
headless Chromium at a phone's size (390 x 844 CSS pixels, device pixel ratio 3, touch), the
page served by scripts/serve-web (precompressed copies chosen by Accept-Encoding):

- the bytes of every file of the page: raw, gzip -9 and brotli -q 11, and the bytes the server
  actually sent during a first load (the page and its service worker);
- navigation to the first drawn frame, fresh profile each load: unthrottled, with the CPU
  slowed 4x (DevTools' CPU throttling), and on a slow 4G link (1.6 Mbit/s, 150 ms round trip)
  with the CPU at 4x. The link is throttled in the server (every response waits one round trip,
  all responses share 1.6 Mbit/s), because DevTools' network throttling does not reach the
  service worker's own fetches; and a returning player's load unthrottled (the browser
  started again on the profile of a first visit, with the service worker's copy);
- the frame's own work during play (a requestAnimationFrame callback's time minus the time
  spent inside WebGL calls) over a play: the tutorial's drag, then standing lines drawn for
  rows (their flights, clears, debris and new figures), the frames of several plays pooled,
  at 1x, 4x and 6x;
- the page's main-thread time a second at rest (DevTools' TaskDuration), once the page says its
  picture stands still (Module.resting) after the tutorial's drawing, clears and popups.

    bench/WebBench.py [--loads N] [--slow-loads N] [--only PARTS] [--baseline DIR] [--no-write]
                      [--rates 1,4,6] [--drawings N] [--frame-runs N] [BUILD_WEB_DIR]

--only takes a comma-separated list of files, start, frames and rest and measures only those
(printed, never written into the document): a quick comparison while working on one of them.

Writes its figures into docs/performance.md (between the WebBench markers) unless --no-write;
with --baseline, an earlier build is measured the same way and shown beside.
"""
import argparse
import brotli
import datetime
import gzip
import importlib.machinery
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser_test as page_driver  # noqa: E402  (the browser test's page driver)

serve_web = importlib.machinery.SourceFileLoader(
    "serve_web", os.path.join(ROOT, "scripts", "serve-web")).load_module()

# The page's files: what the build writes beside index.html for the browser (not the build's
# own files, nor the compressed copies).
PAGE_SUFFIXES = (".html", ".js", ".wasm", ".data", ".webmanifest", ".svg", ".png")
DOC = os.path.join(ROOT, "docs", "performance.md")
BEGIN = "<!-- Written by bench/WebBench.py: edit the script, not this section. -->"
END = "<!-- End of bench/WebBench.py's section. -->"

SLOW_4G_BYTES_PER_SECOND = 1_600_000 / 8
# How long a first visit stays open before the browser closes for a returning player's load:
# the browser keeps the page's compiled code a moment after it made it.
RETURN_SETTLE_SECONDS = 3
SLOW_4G_ROUND_TRIP = 0.150

# Runs before the page's own scripts: times every animation-frame callback and the WebGL calls
# made inside it (and counts those), and keeps the game's own timers of the frame's parts
# (upshot_web_frame_split: input, step, audio, draw list, draw, after) once the bench switches
# them on. A frame is [callback ms, ms inside WebGL, WebGL calls, the parts' ms if timed].
#
# The probe's own cost, measured in the same browser (a WebGL call wrapped as below against the
# bare call, 20,000 calls, three runs): each wrapped call costs 0.2-0.6 us at 1x and 1.2-1.5 us
# at 4x outside the time it counts as WebGL (the call through the wrapper, half of the two clock
# readings), and adds about as much to the WebGL time. A play frame makes 24 WebGL calls (the
# "WebGL calls" row), so the probe adds about 0.03 ms to a frame's own work at 4x: under 1 %,
# left in. What the game's timers do not cover ("other") is mostly the browser's own
# requestAnimationFrame, which the main loop calls once a frame to ask for the next: its first
# call in a frame takes 35-65 us at 1x here (the next ones about 1 us), and as much with no
# DevTools client attached.
FRAME_PROBE = """
(() => {
  const probe = { recording: false, frames: [], gl: 0, calls: 0 };
  window.upshotProbe = probe;
  for (const Context of [self.WebGL2RenderingContext, self.WebGLRenderingContext]) {
    if (!Context) continue;
    const proto = Context.prototype;
    for (const name of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      if (!d || typeof d.value !== 'function' || name === 'constructor') continue;
      const f = d.value;
      proto[name] = function () {
        ++probe.calls;
        const t = performance.now();
        try { return f.apply(this, arguments); } finally { probe.gl += performance.now() - t; }
      };
    }
  }
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (callback) {
    return raf(function (now) {
      const gl = probe.gl, calls = probe.calls, t = performance.now();
      try { callback(now); } finally {
        if (probe.recording) {
          const frame = [performance.now() - t, probe.gl - gl, probe.calls - calls];
          // The game's own timers of its frame's parts, where the build has them.
          if (probe.split) frame.push(Array.from(probe.split()));
          probe.frames.push(frame);
        }
      }
    });
  };
})();
"""


# Runs before the page's own scripts: the time spent inside WebGL calls (the context's creation
# included) until the game's first frame, the part of the start that is the software GL's.
START_PROBE = """
(() => {
  const probe = { gl: 0, atFirstFrame: null };
  window.upshotStartProbe = probe;
  const timed = (f) => function () {
    const t = performance.now();
    try { return f.apply(this, arguments); } finally { probe.gl += performance.now() - t; }
  };
  HTMLCanvasElement.prototype.getContext = timed(HTMLCanvasElement.prototype.getContext);
  const proto = WebGL2RenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (d && typeof d.value === 'function' && name !== 'constructor') proto[name] = timed(d.value);
  }
  let module;
  Object.defineProperty(window, 'Module', { configurable: true, get: () => module, set: (m) => {
    module = m;
    const first = m.onFirstFrame;
    m.onFirstFrame = function () {
      if (probe.atFirstFrame === null) probe.atFirstFrame = probe.gl;
      return first.apply(this, arguments);
    };
  }});
})();
"""

# The least any page can take to its first frame here: one that only makes the WebGL 2 context
# the game makes (at the screen's full resolution) and clears it, measured the same way. It is
# the browser's own start (its GPU process on SwiftShader) and the context's creation.
FLOOR_PAGE = """<!doctype html>
<html><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, viewport-fit=cover">
<style>html, body { margin: 0; height: 100%; background: #000; }
canvas { position: fixed; inset: 0; width: 100vw; height: 100vh; }</style></head>
<body><canvas id="canvas"></canvas><script>
  const canvas = document.getElementById('canvas');
  canvas.width = Math.floor(canvas.clientWidth * devicePixelRatio);
  canvas.height = Math.floor(canvas.clientHeight * devicePixelRatio);
  const gl = canvas.getContext('webgl2',
      { alpha: false, depth: true, stencil: false, antialias: false });
  gl.clearColor(0.08, 0.09, 0.15, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  requestAnimationFrame(function () { window.Module = { firstFrameMs: performance.now() }; });
</script></body></html>
"""


class Link:
    """A shared slow link: every response waits a round trip, then all share the bandwidth."""

    def __init__(self, bytes_per_second, round_trip):
        self.rate = bytes_per_second
        self.round_trip = round_trip
        self.lock = threading.Lock()
        self.free_at = 0.0

    def send(self, size):
        with self.lock:
            start = max(time.monotonic(), self.free_at)
            self.free_at = start + size / self.rate
            until = self.free_at
        delay = until - time.monotonic()
        if delay > 0:
            time.sleep(delay)


class MeteredHandler(serve_web.PageHandler):
    """The page's server, counting what it sends and going through the slow link when set."""
    link = None
    sent = {}
    asked = 0  # requests answered
    sent_lock = threading.Lock()

    def send_head(self):
        if self.link:
            time.sleep(self.link.round_trip)
        with self.sent_lock:
            MeteredHandler.asked += 1
        return super().send_head()

    def copyfile(self, source, outputfile):
        name = self.path.split("?", 1)[0].lstrip("/") or "index.html"
        while True:
            chunk = source.read(16384)
            if not chunk:
                break
            if self.link:
                self.link.send(len(chunk))
            outputfile.write(chunk)
            with self.sent_lock:
                self.sent[name] = self.sent.get(name, 0) + len(chunk)

    def log_message(self, *args):
        pass


def sizes(folder):
    rows = []
    for name in sorted(os.listdir(folder), key=lambda n: (not n.startswith("index."), n)):
        path = os.path.join(folder, name)
        if not name.endswith(PAGE_SUFFIXES) or not os.path.isfile(path):
            continue
        data = open(path, "rb").read()
        br_path = path + ".br"
        br = os.path.getsize(br_path) if os.path.exists(br_path) else len(
            brotli.compress(data, quality=11))
        rows.append((name, len(data), len(gzip.compress(data, 9)), br))
    return rows


def busy(driver):
    """The page's main-thread task time so far, in seconds (DevTools' Performance metrics)."""
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def open_page(work, url, cpu_rate, probe=False, start_probe=False):
    driver = page_driver.open_browser(os.path.join(work, "profile"))
    if cpu_rate != 1:
        driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": cpu_rate})
    if probe:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": FRAME_PROBE})
    if start_probe:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": START_PROBE})
    return driver, page_driver.Page(driver, url)


def visit(work, url, cpu_rate, keep_copy=False):
    """Navigation to the first drawn frame, in ms, of one load of the page by a browser started
    on the profile in `work` (a fresh one when the folder is empty), closed afterwards. With
    `keep_copy` the page stays open until its service worker holds its copy of the page's files,
    and a moment more (the browser keeps the code it compiled a moment after it made it): the
    first visit a returning player's load follows."""
    driver, page = open_page(work, url, cpu_rate)
    try:
        page.load()
        first = page.wait("the first frame", lambda: page.js("return Module.firstFrameMs"), 120)
        if keep_copy:
            page.wait("the service worker's copy", lambda: page.driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                navigator.serviceWorker.ready.then(() => caches.keys())
                  .then((names) => Promise.all(names.map((n) => caches.open(n)
                    .then((c) => c.keys()))))
                  .then((lists) => done(lists.flat().length >= 10), () => done(false));"""), 60)
            time.sleep(RETURN_SETTLE_SECONDS)
        return first
    finally:
        driver.quit()


def first_frame(url, cpu_rate):
    """A first visit's navigation to the first frame (a fresh profile)."""
    with tempfile.TemporaryDirectory() as work:
        return visit(work, url, cpu_rate)


def returning_first_frame(url, cpu_rate=1):
    """Navigation to the first frame of a returning player's load: a first visit in a fresh
    profile that keeps the service worker's copy, then the browser started again on the same
    profile and the page loaded again. (ms, the requests the server answered during that load,
    the bytes of their bodies)."""
    with tempfile.TemporaryDirectory() as work:
        visit(work, url, cpu_rate, keep_copy=True)
        with MeteredHandler.sent_lock:
            asked, sent = MeteredHandler.asked, sum(MeteredHandler.sent.values())
        first = visit(work, url, cpu_rate)
        with MeteredHandler.sent_lock:
            return (first, MeteredHandler.asked - asked, sum(MeteredHandler.sent.values()) - sent)


def start_in_webgl(url):
    """Milliseconds spent inside WebGL calls (the context's creation included) before the first
    frame, unthrottled."""
    with tempfile.TemporaryDirectory() as work:
        driver, page = open_page(work, url, 1, start_probe=True)
        try:
            page.load()
            return page.wait("the first frame",
                             lambda: page.js("return upshotStartProbe.atFirstFrame"), 120)
        finally:
            driver.quit()


def floor_first_frame(loads):
    """Navigation to the first frame of FLOOR_PAGE, unthrottled, fresh profile each load."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(FLOOR_PAGE)
        server, url = serve_web.serve(folder, 0, MeteredHandler)
        try:
            runs = []
            for _ in range(loads):
                with tempfile.TemporaryDirectory() as work:
                    driver = page_driver.open_browser(os.path.join(work, "profile"))
                    try:
                        driver.get(url)
                        page = page_driver.Page(driver, url)
                        runs.append(page.wait("the first frame", lambda: page.js(
                            "return window.Module && Module.firstFrameMs"), 60))
                    finally:
                        driver.quit()
            return sorted(runs)
        finally:
            server.shutdown()
            server.server_close()


BAND_ROWS = 5  # scenes/game.json's DrawingAreaHeight: the rows the player draws in


def standing_line(grid):
    """A drawing for the board `grid` (the dump's rows, top first): a standing line of four in
    the column where it fills the most rows (the most room on a tie), as a player going for
    rows would draw; None when no column has room."""
    height, width = len(grid), len(grid[0])

    def taken(x, y):
        return grid[height - 1 - y][x] != "."

    best = None
    for x in range(width):
        if any(taken(x, y) for y in range(1, BAND_ROWS)):
            continue
        # The line flies up its column to the first cube above the band.
        top = next((y - 1 for y in range(BAND_ROWS, height) if taken(x, y)), height - 1)
        if top < 4:
            continue
        filled = sum(all(taken(c, y) for c in range(width) if c != x)
                     for y in range(top - 3, top + 1))
        key = (filled, top, -x)
        if best is None or key > best[0]:
            best = (key, x)
    return None if best is None else [[best[1], y] for y in range(1, 5)]


def turn_over(page, turns):
    """Until the game has taken `turns` drawings and takes the next one, or its game ended."""
    def done():
        state = page.dump()
        if state.get("panel"):
            return state
        game = state.get("game") or {}
        if state["canDraw"] and not state["drawing"] and game.get("turns", turns) >= turns:
            return state
        return None
    return page.wait(f"turn {turns} to end", done, 60)


def frame_work(url, cpu_rate, cells, drawings):
    """Milliseconds of each frame's own work over a play: the tutorial's drag, then `drawings`
    standing lines chosen for rows (each drag as a finger makes it, then the turn: the figure's
    flight, the rows cleared, the debris, the new figures), and the debris's last seconds."""
    with tempfile.TemporaryDirectory() as work:
        driver, page = open_page(work, url, cpu_rate, probe=True)
        try:
            page.load()
            page.settle()
            page.js(SPLIT_ON)
            page.js("upshotProbe.frames = []; upshotProbe.recording = true;")
            page.touch_drag(cells)
            state = turn_over(page, 1)
            for turn in range(drawings):
                drawing = None if state.get("panel") else standing_line(state["grid"])
                if not drawing:
                    break
                page.touch_drag(drawing)
                state = turn_over(page, (state.get("game") or {}).get("turns", 0) + 1)
            time.sleep(4.5)  # the last debris's life
            return page.js("upshotProbe.recording = false; return upshotProbe.frames;")
        finally:
            driver.quit()


# The game's timers of its frame's parts, in the order upshot_web_frame_split keeps them.
SPLIT_PARTS = ("input", "step", "audio", "draw list", "draw", "after")
SPLIT_ON = """
if (Module._upshot_web_frame_split) {
  const at = Module._upshot_web_frame_split() >> 3;
  upshotProbe.split = () => Module.HEAPF64.subarray(at, at + 6);
}
"""


def pooled_frame_work(url, cpu_rate, cells, drawings, runs):
    """The frames of `runs` plays, each on a fresh profile (a new board each): their own work
    sorted, and where the build times its parts, the mean of each part (milliseconds a frame, WebGL
    taken out of the drawing; "other" is the callback's time outside the game's frame) over all
    frames and over the slowest 5 %."""
    frames = []
    for _ in range(runs):
        frames += frame_work(url, cpu_rate, cells, drawings)
    work = sorted(total - gl for total, gl, *_ in frames)
    split = None
    timed = [f for f in frames if len(f) > 3]
    if timed and len(timed) == len(frames):
        def means(chosen):
            sums = [0.0] * (len(SPLIT_PARTS) + 1)
            for total, gl, _, parts in chosen:
                own = list(parts)
                own[SPLIT_PARTS.index("draw")] -= gl
                for i, v in enumerate(own):
                    sums[i] += v
                sums[-1] += total - sum(parts)
            return [v / len(chosen) for v in sums]
        slowest = sorted(timed, key=lambda f: f[0] - f[1])[-max(1, len(timed) // 20):]
        split = {"all": means(timed), "slowest": means(slowest)}
    calls = sorted(f[2] for f in frames if len(f) > 2)
    return work, split, calls


def at_rest(url, cells):
    """Milliseconds of main-thread time a second once the board is at rest: after the
    tutorial's drawing, its clears, debris and popups."""
    with tempfile.TemporaryDirectory() as work:
        driver, page = open_page(work, url, 1)
        try:
            page.load()
            driver.execute_cdp_cmd("Performance.enable", {})
            page.settle()
            page.touch_drag(cells)
            page.wait("the tutorial to end", lambda: not page.dump()["isTutorial"],
                      page_driver.TUTORIAL_END_SECONDS)
            page.settle()
            if page.js("return typeof Module.resting") == "boolean":
                # The window loop says when its picture stands still (an earlier build does
                # not: it gets the same 6 s as before).
                page.wait("the page to rest", lambda: page.js("return Module.resting"), 90)
                # The tutorial's last hint ends a few seconds later (a change, then a rest).
                time.sleep(5)
                page.wait("the page to rest", lambda: page.js("return Module.resting"), 90)
                time.sleep(1)
            else:
                time.sleep(6)
            before = busy(driver)
            time.sleep(5)
            return (busy(driver) - before) / 5 * 1000
        finally:
            driver.quit()


def percentile(values, p):
    return values[min(len(values) - 1, int(len(values) * p))]


PARTS = ("files", "start", "frames", "rest")


def measure(folder, loads, slow_loads, cells, parts=PARTS, rates=(1, 4, 6), drawings=3,
            frame_runs=1):
    figures = {"files": sizes(folder)} if "files" in parts else {}
    MeteredHandler.link = None
    server, url = serve_web.serve(folder, 0, MeteredHandler)
    try:
        if "files" in parts or "start" in parts:
            MeteredHandler.sent = {}
            runs = [first_frame(url, 1) for _ in range(loads)]
            time.sleep(1)  # the service worker's copy of the last load
            figures["sent"] = {k: v / loads for k, v in MeteredHandler.sent.items()}
            figures["first"] = sorted(runs)
        if "start" in parts:
            figures["first_gl"] = sorted(start_in_webgl(url) for _ in range(loads))
            figures["floor"] = floor_first_frame(loads)
            returning = [returning_first_frame(url) for _ in range(loads)]
            figures["returning"] = sorted(r[0] for r in returning)
            figures["returning_asked"] = sorted((r[1], r[2]) for r in returning)
            figures["first4x"] = sorted(first_frame(url, 4) for _ in range(loads))
            MeteredHandler.link = Link(SLOW_4G_BYTES_PER_SECOND, SLOW_4G_ROUND_TRIP)
            figures["slow4g"] = sorted(first_frame(url, 4) for _ in range(slow_loads))
            figures["returning_slow4g"] = sorted(returning_first_frame(url, 4)[0]
                                                 for _ in range(slow_loads))
            MeteredHandler.link = None
        if "frames" in parts:
            figures["work"], figures["split"], figures["gl_calls"] = {}, {}, {}
            for rate in rates:
                work, split, calls = pooled_frame_work(url, rate, cells, drawings, frame_runs)
                figures["work"][rate] = work
                if calls:
                    figures["gl_calls"][rate] = calls
                if split:
                    figures["split"][rate] = split
            figures["work_runs"] = frame_runs
        if "rest" in parts:
            figures["rest"] = sorted(at_rest(url, cells) for _ in range(3))
    finally:
        MeteredHandler.link = None
        server.shutdown()
        server.server_close()
    return figures


def ms_range(values):
    return f"{statistics.median(values):,.0f} ms ({values[0]:,.0f} – {values[-1]:,.0f})"


def work_text(values):
    return (f"median {statistics.median(values):.1f} ms, 95th percentile "
            f"{percentile(values, 0.95):.1f} ms ({len(values)} frames)")


def file_table(label, f):
    lines = [f"{label}:", "", "| file | bytes | gzip -9 | brotli -q 11 | sent on a first load |",
             "|---|---|---|---|---|"]
    totals = [0, 0, 0, 0]
    for name, raw, gz, br in f["files"]:
        sent = f["sent"].get(name, 0) + (f["sent"].get("", 0) if name == "index.html" else 0)
        lines.append(f"| {name} | {raw:,} | {gz:,} | {br:,} | {sent:,.0f} |")
        for i, v in enumerate((raw, gz, br, sent)):
            totals[i] += v
    lines.append(f"| everything | {totals[0]:,} | {totals[1]:,} | {totals[2]:,} | "
                 f"{sum(f['sent'].values()):,.0f} |")
    return lines


def report(columns, loads, slow_loads, browser_version, drawings=3):
    load = os.getloadavg()
    try:
        commit = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"],
                                capture_output=True, text=True).stdout.strip()
    except OSError:
        commit = "?"
    lines = [BEGIN, "", f"Measured {datetime.date.today().isoformat()} at commit `{commit}` by "
             f"`bench/WebBench.py` on the page `make web` builds (`build-web/`): headless "
             f"Chromium {browser_version} with SwiftShader (a software WebGL 2 on the CPU), "
             f"390 × 844 CSS pixels at device pixel ratio 3, served on 127.0.0.1 by "
             f"`scripts/serve-web`; load average {load[0]:.1f}. Run it again to refresh this "
             f"section (`bench/WebBench.py`).", ""]
    for label, f in columns:
        if "files" in f:
            lines += file_table(f"Files of the page ({label})", f) + [""]
    header = "| figure | " + " | ".join(label for label, _ in columns) + " |"
    lines += [header, "|---|" + "---|" * len(columns)]

    def row(name, text):
        # A figure this run did not measure (--only) is left out.
        try:
            cells = [text(f) for _, f in columns]
        except KeyError:
            return
        if all(cell == "—" for cell in cells):
            return
        lines.append(f"| {name} | " + " | ".join(cells) + " |")

    row(f"navigation to the first drawn frame, unthrottled ({loads} loads, median (min – max))",
        lambda f: ms_range(f["first"]))
    row(f"the same for a returning player (the same profile after the browser restarted: its "
        f"cache, the service worker's copy, the code the browser kept; {loads} loads)",
        lambda f: ms_range(f["returning"]) if "returning" in f else "—")
    row("of a returning player's load, the requests the server answered and the bytes of "
        "their bodies (median)",
        lambda f: "{} requests, {:,} bytes".format(*f["returning_asked"][len(
            f["returning_asked"]) // 2]) if "returning_asked" in f else "—")
    row(f"the same, CPU 4× slower ({loads} loads)", lambda f: ms_range(f["first4x"]))
    row(f"the same, slow 4G (1.6 Mbit/s, 150 ms) and CPU 4× ({slow_loads} loads)",
        lambda f: ms_range(f["slow4g"]))
    row(f"a returning player's, slow 4G and CPU 4× ({slow_loads} loads)",
        lambda f: ms_range(f["returning_slow4g"]) if "returning_slow4g" in f else "—")
    row(f"of the unthrottled start, inside WebGL calls, the context's creation included "
        f"(SwiftShader; {loads} loads)",
        lambda f: ms_range(f["first_gl"]) if "first_gl" in f else "—")
    row(f"a bare page that only makes the same WebGL 2 context and clears it, unthrottled "
        f"({loads} loads): the browser's own start here, below which no page gets",
        lambda f: ms_range(f["floor"]) if "floor" in f else "—")
    rates = sorted({rate for _, f in columns for rate in f.get("work", {})})
    for rate in rates:
        runs = next(f["work_runs"] for _, f in columns if "work_runs" in f)
        row(f"the frame's own work during play (animation-frame callback minus WebGL; the "
            f"tutorial and {drawings} drawings with their rows and debris, {runs} "
            f"play{'s' if runs != 1 else ''}), "
            f"CPU {rate}×",
            lambda f, rate=rate: work_text(f["work"][rate]) if rate in f["work"] else "—")
    for rate in rates:
        for which, label in (("all", "every frame"), ("slowest", "the slowest 5 %")):
            row(f"of it, CPU {rate}×, {label}: mean ms a frame of " +
                ", ".join(SPLIT_PARTS + ("other",)),
                lambda f, rate=rate, which=which: " / ".join(
                    f"{v:.1f}" for v in f["split"][rate][which])
                if rate in f.get("split", {}) else "—")
    row("WebGL calls a play frame (every rate's frames: median, mean, most)",
        lambda f: (lambda c: f"{statistics.median(c):.0f}, {statistics.mean(c):.1f}, {c[-1]}")(
            sorted(v for calls in f["gl_calls"].values() for v in calls))
        if f.get("gl_calls") else "—")
    row("main-thread time a second at rest (3 runs, median (min – max))",
        lambda f: ms_range(f["rest"]))
    lines += ["", "The times are those of a shared machine without a GPU; the byte counts and the "
              "ratios between the columns carry over to a phone better than the times do.", "",
              END]
    return "\n".join(lines) + "\n"


def write_doc(section):
    text = open(DOC).read()
    if BEGIN in text and END in text:
        head, rest = text.split(BEGIN, 1)
        tail = rest.split(END, 1)[1].lstrip("\n")
        text = head + section + ("\n" + tail if tail else "")
    else:
        text = text.rstrip("\n") + "\n\n" + section
    open(DOC, "w").write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build-web"))
    parser.add_argument("--loads", type=int, default=5)
    parser.add_argument("--slow-loads", type=int, default=3)
    parser.add_argument("--baseline", help="an earlier build-web folder to measure beside")
    parser.add_argument("--no-write", action="store_true", help="print only")
    parser.add_argument("--only", help="comma-separated: " + ", ".join(PARTS) +
                        " (printed only)")
    parser.add_argument("--rates", default="1,4,6",
                        help="the CPU slowdowns the frames are measured at (default 1,4,6)")
    parser.add_argument("--drawings", type=int, default=3,
                        help="drawings played after the tutorial's in each play (default 3)")
    parser.add_argument("--frame-runs", type=int, default=1,
                        help="plays pooled for each frame figure, a fresh board each (default 1)")
    args = parser.parse_args()
    rates = tuple(float(r) if "." in r else int(r) for r in args.rates.split(","))
    parts = PARTS
    if args.only:
        parts = tuple(p.strip() for p in args.only.split(","))
        unknown = [p for p in parts if p not in PARTS]
        if unknown:
            sys.exit(f"WebBench: --only takes {', '.join(PARTS)}, not {', '.join(unknown)}")
        args.no_write = True
    for folder in [args.build] + ([args.baseline] if args.baseline else []):
        if not os.path.isfile(os.path.join(folder, "index.html")):
            sys.exit(f"WebBench: {folder}/index.html not found (run `make web`)")
    with open(os.path.join(ROOT, "assets", "scenes", "game.json")) as f:
        cells = json.load(f)["TutorialAllowedDrawPoints"]
    with tempfile.TemporaryDirectory() as work:
        driver = page_driver.open_browser(os.path.join(work, "profile"))
        version = driver.capabilities.get("browserVersion", "?")
        driver.quit()
    columns = []
    if args.baseline:
        columns.append(("before", measure(args.baseline, args.loads, args.slow_loads, cells,
                                          parts, rates, args.drawings, args.frame_runs)))
    columns.append(("this build" if args.baseline else "build-web",
                    measure(args.build, args.loads, args.slow_loads, cells, parts, rates,
                            args.drawings, args.frame_runs)))
    section = report(columns, args.loads, args.slow_loads, version, args.drawings)
    print(section)
    if not args.no_write:
        write_doc(section)
        print(f"WebBench: written into {os.path.relpath(DOC)}")


if __name__ == "__main__":
    main()
