#!/usr/bin/python3
"""The sound's share of the page's main thread (a benchmark script, not a test), in the same
headless Chromium at a phone's size as bench/WebBench.py:

- the sounds' synthesis after the first frame: the longest idle-time task and how many there
  were, timed in the page around each idle callback (CPU 1x and 4x);
- the messages between the page and its audio worklet during the tutorial's drag and the 3 s
  after it (each a task on one side or the other), with the bytes sent, and the time the page
  spends sending them;
- at rest after the tutorial: main-thread time a second (DevTools' TaskDuration), the rest's
  timer ticks a second and their time, and the messages to and from the worklet a second.

    bench/WebAudioBench.py [--baseline DIR] [--runs N] [BUILD_WEB_DIR]

Run it under the bench lock on the measuring cores:
    flock /work/wt/bench.lock taskset -c 11-14 bench/WebAudioBench.py --baseline OLD build-web
"""
import argparse
import importlib.machinery
import json
import os
import statistics
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
web_bench = importlib.machinery.SourceFileLoader(
    "web_bench", os.path.join(HERE, "WebBench.py")).load_module()

# Runs before the page's scripts: times each idle callback and each timer callback, counts the
# messages to the worklet (and their bytes and sending time) and from it.
PROBE = """
(() => {
  const p = { idle: [], timers: [], out: 0, outBytes: 0, outMs: 0, in: 0, inMs: 0 };
  window.upshotAudioProbe = p;
  const ric = window.requestIdleCallback;
  if (ric) window.requestIdleCallback = function (cb, options) {
    return ric.call(window, function (deadline) {
      const t = performance.now();
      try { return cb(deadline); } finally { p.idle.push(performance.now() - t); }
    }, options);
  };
  const st = window.setTimeout;
  window.setTimeout = function (cb, ms) {
    const rest = Array.prototype.slice.call(arguments, 2);
    return st.call(window, function () {
      const t = performance.now();
      try { return typeof cb === 'function' ? cb.apply(this, rest) : undefined; }
      finally { p.timers.push(performance.now() - t); }
    }, ms);
  };
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (data) {
    const t = performance.now();
    ++p.out;
    const d = data && data.music ? data.music : data;
    if (d && d.byteLength) p.outBytes += d.byteLength;
    try { return post.apply(this, arguments); } finally { p.outMs += performance.now() - t; }
  };
  const d = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
  Object.defineProperty(MessagePort.prototype, 'onmessage', {
    configurable: true, get: d.get,
    set: function (f) {
      d.set.call(this, f && function (e) {
        const t = performance.now();
        ++p.in;
        try { return f.call(this, e); } finally { p.inMs += performance.now() - t; }
      });
    },
  });
})();
"""


def run(url, cells, cpu_rate):
    with tempfile.TemporaryDirectory() as work:
        driver, page = web_bench.open_page(work, url, cpu_rate)
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": PROBE})
        try:
            page.load()
            driver.execute_cdp_cmd("Performance.enable", {})
            page.settle()
            # The synthesis runs from the first frame on, in idle callbacks until it is done.
            count, since = -1, time.time()
            while time.time() - since < 2:
                now = page.js("return upshotAudioProbe.idle.length")
                if now != count or now == 0:
                    count, since = now, time.time()
                time.sleep(0.1)
            idle = page.js("return upshotAudioProbe.idle.slice()")
            result = {"idle_max": max(idle) if idle else 0, "idle_count": len(idle),
                      "idle_total": sum(idle)}
            if cpu_rate != 1:
                return result
            page.js("Object.assign(upshotAudioProbe, {out: 0, outBytes: 0, outMs: 0, in: 0, "
                    "inMs: 0})")
            start = time.time()
            page.touch_drag(cells)
            time.sleep(3)
            seconds = time.time() - start
            play = page.js("return Object.assign({}, upshotAudioProbe)")
            result.update({k + "_play": play[k] / seconds
                           for k in ("out", "outBytes", "outMs", "in", "inMs")})
            page.wait("the tutorial to end", lambda: not page.dump()["isTutorial"], 60)
            page.settle()
            page.wait("the page to rest", lambda: page.js("return Module.resting"), 90)
            time.sleep(5)  # the tutorial's last hint ends meanwhile
            page.wait("the page to rest", lambda: page.js("return Module.resting"), 90)
            time.sleep(1)
            page.js("Object.assign(upshotAudioProbe, {timers: [], out: 0, outBytes: 0, "
                    "outMs: 0, in: 0, inMs: 0})")
            before = web_bench.busy(driver)
            time.sleep(5)
            busy = (web_bench.busy(driver) - before) / 5 * 1000
            rest = page.js("return Object.assign({}, upshotAudioProbe)")
            result.update({"rest_ms": busy, "ticks_rest": len(rest["timers"]) / 5,
                           "tick_ms_rest": sum(rest["timers"]) / 5,
                           "out_rest": rest["out"] / 5, "in_rest": rest["in"] / 5,
                           "in_ms_rest": rest["inMs"] / 5})
            return result
        finally:
            driver.quit()


def measure(folder, cells, runs):
    server, url = web_bench.serve_web.serve(folder, 0, web_bench.MeteredHandler)
    try:
        ones = [run(url, cells, 1) for _ in range(runs)]
        fours = [run(url, cells, 4) for _ in range(runs)]
    finally:
        server.shutdown()
        server.server_close()
    return ones, fours


def med(values):
    values = sorted(values)
    return f"{statistics.median(values):.1f} ({values[0]:.1f} – {values[-1]:.1f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build-web"))
    parser.add_argument("--baseline", help="an earlier build-web folder to measure beside")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    with open(os.path.join(ROOT, "assets", "scenes", "game.json")) as f:
        cells = json.load(f)["TutorialAllowedDrawPoints"]
    columns = []
    for name, folder in ([("before", args.baseline)] if args.baseline else []) + [
            ("this build", args.build)]:
        columns.append((name, measure(folder, cells, args.runs)))
    rows = [
        ("longest synthesis task, CPU 1x (ms)", lambda o, f: [r["idle_max"] for r in o]),
        ("synthesis tasks, CPU 1x", lambda o, f: [r["idle_count"] for r in o]),
        ("synthesis time in all, CPU 1x (ms)", lambda o, f: [r["idle_total"] for r in o]),
        ("longest synthesis task, CPU 4x (ms)", lambda o, f: [r["idle_max"] for r in f]),
        ("messages to the worklet a second, play", lambda o, f: [r["out_play"] for r in o]),
        ("kB to the worklet a second, play", lambda o, f: [r["outBytes_play"] / 1000 for r in o]),
        ("ms a second sending them, play", lambda o, f: [r["outMs_play"] for r in o]),
        ("messages from the worklet a second, play", lambda o, f: [r["in_play"] for r in o]),
        ("ms a second handling them, play", lambda o, f: [r["inMs_play"] for r in o]),
        ("main-thread ms a second at rest", lambda o, f: [r["rest_ms"] for r in o]),
        ("rest ticks a second", lambda o, f: [r["ticks_rest"] for r in o]),
        ("ms a second in the rest's ticks", lambda o, f: [r["tick_ms_rest"] for r in o]),
        ("messages to / from the worklet a second at rest",
         lambda o, f: [r["out_rest"] + r["in_rest"] for r in o]),
    ]
    print("| figure (median (min – max) of %d runs) | %s |" % (
        args.runs, " | ".join(n for n, _ in columns)))
    print("|---|" + "---|" * len(columns))
    for label, pick in rows:
        print(f"| {label} | " + " | ".join(med(pick(*c)) for _, c in columns) + " |")


if __name__ == "__main__":
    main()
