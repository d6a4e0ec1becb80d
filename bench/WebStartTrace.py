#!/usr/bin/python3
"""Where the page's start goes: a DevTools trace of fresh-profile loads of the browser build
(headless Chromium at a phone's size, SwiftShader), broken down by what the page's main thread
did between navigation and the first drawn frame. A benchmark script, not a test.

    bench/WebStartTrace.py [--loads N] [--cpu RATE] [--returning] [--save TRACE.json]
                           [BUILD_WEB_DIR ...]

The trace comes through chromedriver's performance log (its trace categories), the page served
by scripts/serve-web. The page's own marks (performance.mark, `upshot:` names: the shell's and
the game's) cut the start into stages; for each stage the main thread's time is given by the
browser's own events (HTML parsing, script evaluation, WebAssembly compilation, the game's wasm,
WebGL calls), and the time it waited (idle: fetches, IndexedDB, the GPU process).
Prints medians over the loads.
"""
import argparse
import collections
import json
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import WebBench  # noqa: E402  (its server and the browser test's driver)

page_driver = WebBench.page_driver

CATEGORIES = ",".join([
    "devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "v8.execute", "v8.wasm",
    "blink.user_timing", "loading", "blink", "toplevel", "gpu",
])

# Runs before the page's scripts: every WebGL call is timed into one of a few kinds (the
# context's creation, shader compiles and links and their status, the rest), so the trace's
# wasm time can be split into the game's own and the GL's.
GL_PROBE = """
(() => {
  const probe = { kinds: {}, calls: {} };
  window.upshotGlProbe = probe;
  const kind = (name) => name === 'getContext' ? 'context' :
      /^(compileShader|linkProgram|shaderSource|createShader|attachShader|createProgram|deleteShader)$/.test(name) ? 'shaders' :
      /^(getShaderParameter|getProgramParameter|getShaderInfoLog|getProgramInfoLog)$/.test(name) ? 'shader status' :
      /^(getUniformLocation|getUniformBlockIndex|getAttribLocation|uniformBlockBinding)$/.test(name) ? 'program queries' :
      /^(texImage2D|texSubImage2D|texStorage2D|generateMipmap)$/.test(name) ? 'textures' :
      /^(drawArrays|drawElements|drawArraysInstanced|drawElementsInstanced|clear)$/.test(name) ? 'draws' :
      'other GL';
  const timed = (name, f) => function () {
    const t = performance.now();
    try { return f.apply(this, arguments); } finally {
      const k = kind(name), d = performance.now() - t;
      probe.kinds[k] = (probe.kinds[k] || 0) + d;
      probe.calls[k] = (probe.calls[k] || 0) + 1;
    }
  };
  HTMLCanvasElement.prototype.getContext = timed('getContext', HTMLCanvasElement.prototype.getContext);
  const proto = WebGL2RenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (d && typeof d.value === 'function' && name !== 'constructor') proto[name] = timed(name, d.value);
  }
  let module;
  Object.defineProperty(window, 'Module', { configurable: true, get: () => module, set: (m) => {
    module = m;
    const first = m.onFirstFrame;
    m.onFirstFrame = function () {
      probe.atFirstFrame = JSON.parse(JSON.stringify(probe.kinds));
      probe.callsAtFirstFrame = JSON.parse(JSON.stringify(probe.calls));
      return first.apply(this, arguments);
    };
  }});
})();
"""


# The page's own fetches as marks: when the service worker started for it (a returning
# player's page goes through it), when its answer began and ended.
TIMING_MARKS = """
[performance.getEntriesByType('navigation')[0]].concat(performance.getEntriesByType('resource')
    .filter((r) => /index\\.(wasm|js|data)(\\?|$)/.test(r.name)))
  .flatMap((r) => {
    const name = r.entryType === 'navigation' ? 'page' : r.name.replace(/.*\\//, '').split('?')[0];
    return [['(' + name + ' worker start)', r.workerStart], ['(' + name + ' response start)',
             r.responseStart], ['(' + name + ' response end)', r.responseEnd]]
      .filter((m) => m[1] > 0);
  })
"""


def open_traced_browser(profile, trace_file, seconds):
    """The browser test's browser, tracing from its own start into `trace_file` for `seconds`
    (Chromium's startup tracing: the whole navigation is in it)."""
    return page_driver.open_browser(profile, [
        f"--trace-startup={CATEGORIES}", f"--trace-startup-file={trace_file}",
        f"--trace-startup-duration={seconds}", "--trace-startup-format=json"])


def trace_load(url, cpu_rate, seconds, returning=False):
    """The trace events of one fresh-profile load, the page's first-frame time and its GL
    probe's figures; with `returning`, of a returning player's load instead (a first visit on
    the same profile before it, untraced, that kept the service worker's copy)."""
    with tempfile.TemporaryDirectory() as work:
        if returning:
            WebBench.visit(work, url, 1, keep_copy=True)
        trace_file = os.path.join(work, "trace.json")
        driver = open_traced_browser(os.path.join(work, "profile"), trace_file, seconds)
        try:
            if cpu_rate != 1:
                driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": cpu_rate})
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": GL_PROBE})
            page = page_driver.Page(driver, url)
            driver.get(url)
            page.wait("the first frame", lambda: page.js(
                "return window.Module && Module.firstFrameMs"), 120)
            probe = page.js("return window.upshotGlProbe")
            probe["marks"] = page.js(
                "return performance.getEntriesByType('paint').map((m) => ['(' + m.name + ')', "
                "m.startTime]).concat(performance.getEntriesByType('mark')"
                ".map((m) => [m.name, m.startTime])).concat(" + TIMING_MARKS + ")"
                ".sort((a, b) => a[1] - b[1])")
            first = page.js("return Module.firstFrameMs")
            # The trace is written once its time is up.
            end = time.time() + seconds + 30
            while time.time() < end:
                try:
                    with open(trace_file) as f:
                        data = json.load(f)
                    break
                except (OSError, ValueError):
                    time.sleep(0.5)
            else:
                sys.exit("WebStartTrace: the browser wrote no trace")
            events = data["traceEvents"] if isinstance(data, dict) else data
            return events, first, probe
        finally:
            driver.quit()


# Leaf-ish events of the main thread and what they stand for in the breakdown.
KINDS = [
    ("ParseHTML", "HTML parse"),
    ("v8.wasm.streamFromResponseCallback", "wasm compile"),
    ("v8.wasm.compiledModule", "wasm compile"),
    ("wasm.SyncCompile", "wasm compile"),
    ("v8.wasm.compileLazy", "wasm lazy compile"),
    ("wasm.CompileLazy", "wasm lazy compile"),
    ("v8.compile", "JS compile"),
    ("v8.compileModule", "JS compile"),
    ("v8.parseOnBackground", "JS compile"),
    ("EvaluateScript", "script"),
    ("FunctionCall", "script"),
    ("TimerFire", "script"),
    ("FireAnimationFrame", "animation frame"),
    ("RunMicrotasks", "script"),
    ("v8.callFunction", "script"),
    ("Layout", "style and layout"),
    ("UpdateLayoutTree", "style and layout"),
    ("RecalculateStyles", "style and layout"),
    ("Paint", "paint"),
    ("PrePaint", "paint"),
    ("Layerize", "paint"),
    ("UpdateLayer", "paint"),
    ("MajorGC", "GC"),
    ("MinorGC", "GC"),
    ("V8.GC_SCAVENGER", "GC"),
    ("BlinkGC.AtomicPhase", "GC"),
]


def main_thread(events):
    """(pid, tid) of the page's renderer main thread: the one that set the page's marks (the
    browser's own pages, the new-tab page and the address bar's popup, parse HTML too, often
    more of it)."""
    marked = collections.Counter((e["pid"], e["tid"]) for e in events
                                 if e.get("name", "").startswith("upshot:"))
    if marked:
        return marked.most_common(1)[0][0]
    names = {}
    for e in events:
        if e.get("ph") == "M" and e.get("name") == "thread_name":
            names[(e["pid"], e["tid"])] = e["args"]["name"]
    counts = collections.Counter((e["pid"], e["tid"]) for e in events
                                 if e.get("name") == "ParseHTML")
    for key, _ in counts.most_common():
        if names.get(key) == "CrRendererMain":
            return key
    candidates = [k for k, n in names.items() if n == "CrRendererMain"]
    return max(candidates, key=lambda k: sum(1 for e in events if (e["pid"], e["tid"]) == k))


def breakdown(events, first_ms):
    """Main-thread time by kind and stage; times in ms from navigation."""
    key = main_thread(events)
    mine = [e for e in events if (e.get("pid"), e.get("tid")) == key]
    # The trace's clock (µs) against the page's: a mark carries both (the thread may have
    # several navigationStart events, of the page's later documents too).
    marked = [e for e in mine if e.get("name", "").startswith("upshot:")
              and "startTime" in e.get("args", {}).get("data", {})]
    nav = [e["ts"] for e in mine if e.get("name") == "navigationStart"]
    if marked:
        t0 = marked[0]["ts"] - marked[0]["args"]["data"]["startTime"] * 1000
    elif nav:
        t0 = nav[0]
    else:
        t0 = min(e["ts"] for e in mine if "ts" in e)
    end = t0 + first_ms * 1000

    marks = sorted(((e["ts"] - t0) / 1000, e["name"]) for e in events
                   if e.get("name", "").startswith("upshot:") and e.get("ph") in ("R", "I", "n",
                                                                                   "b", "e")
                   and e.get("cat", "").find("user_timing") >= 0)
    seen, unique = set(), []
    for t, name in marks:
        if name not in seen:
            seen.add(name)
            unique.append((t, name))
    marks = unique

    # Complete events: self time by kind (time in a kind's event not inside a deeper known one).
    spans = []
    for e in mine:
        if e.get("ph") == "X" and "dur" in e and e["ts"] < end and e["ts"] + e["dur"] > t0:
            spans.append((e["ts"], e["ts"] + e["dur"], e["name"]))
    kinds = dict(KINDS)
    tasks = [(s, t) for s, t, n in spans if n in ("RunTask", "ThreadControllerImpl::RunTask")]
    busy = 0.0
    last = t0
    for s, t in sorted(tasks):
        s, t = max(s, last, t0), min(t, end)
        if t > s:
            busy += t - s
            last = t
    known = sorted([(s, t, kinds[n]) for s, t, n in spans if n in kinds],
                   key=lambda x: (x[0], -x[1]))
    # Innermost wins: paint the timeline with each kind's intervals, deeper ones over shallower.
    by_kind = collections.Counter()
    stack = []
    events_sorted = []
    for s, t, k in known:
        events_sorted.append((max(s, t0), min(t, end), k))
    # A sweep: at each boundary the innermost open span owns the time.
    points = sorted({p for s, t, _ in events_sorted for p in (s, t)})
    opened = sorted(events_sorted, key=lambda x: (x[0], -x[1]))
    i = 0
    for a, b in zip(points, points[1:]):
        while i < len(opened) and opened[i][0] <= a:
            stack.append(opened[i])
            i += 1
        stack = [x for x in stack if x[1] > a]
        if stack:
            inner = min(stack, key=lambda x: x[1] - x[0])
            by_kind[inner[2]] += b - a
    return {
        "marks": marks,
        "busy": busy / 1000,
        "kinds": {k: v / 1000 for k, v in by_kind.items()},
    }


def report(label, results):
    def med(values):
        return statistics.median(values) if values else 0

    print(f"== {label}")
    print(f"navigation to first frame: {med([r[1] for r in results]):.0f} ms "
          f"({', '.join(f'{r[1]:.0f}' for r in results)})")
    print(f"main thread busy before it: {med([r[0]['busy'] for r in results]):.0f} ms")
    kinds = sorted({k for r in results for k in r[0]["kinds"]})
    for k in sorted(kinds, key=lambda k: -med([r[0]["kinds"].get(k, 0) for r in results])):
        print(f"  {k:20s} {med([r[0]['kinds'].get(k, 0) for r in results]):7.1f} ms")
    gl = sorted({k for r in results for k in (r[2] or {}).get("atFirstFrame", {})})
    print("inside WebGL calls before the first frame (the page's probe):")
    for k in gl:
        values = [r[2]["atFirstFrame"].get(k, 0) for r in results]
        calls = [r[2]["callsAtFirstFrame"].get(k, 0) for r in results]
        print(f"  {k:20s} {med(values):7.1f} ms  ({med(calls):.0f} calls)")
    names = []
    for r in results:
        for n, _ in r[2]["marks"]:
            if n not in names:
                names.append(n)
    # The stages: each mark's time less the one before it, in the same load, then the median.
    print("the page's marks (ms from navigation, median; and the median time since the mark "
          "before, in the same load):")
    for i, n in enumerate(names):
        at = [dict(r[2]["marks"]).get(n) for r in results]
        gaps = []
        for r in results:
            m = dict(r[2]["marks"])
            before = [m[p] for p in names[:i] if p in m]
            if n in m:
                gaps.append(m[n] - (before[-1] if before else 0))
        print(f"  {n:34s} {med([t for t in at if t is not None]):7.0f}  +{med(gaps):5.0f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("builds", nargs="*", default=[os.path.join(WebBench.ROOT, "build-web")],
                        help="build-web folders; several are loaded in turn, load by load")
    parser.add_argument("--loads", type=int, default=3)
    parser.add_argument("--cpu", type=float, default=1)
    parser.add_argument("--seconds", type=int, default=5,
                        help="how long each browser traces from its start")
    parser.add_argument("--save", help="write the last load's trace events here")
    parser.add_argument("--returning", action="store_true",
                        help="trace a returning player's loads (the browser started again on "
                             "the profile of a first visit, with the service worker's copy)")
    args = parser.parse_args()
    servers = [WebBench.serve_web.serve(b, 0, WebBench.MeteredHandler) for b in args.builds]
    results = [[] for _ in args.builds]
    try:
        for _ in range(args.loads):
            for i, (_, url) in enumerate(servers):
                events, first, probe = trace_load(url, args.cpu, args.seconds, args.returning)
                results[i].append((breakdown(events, first), first, probe))
                if args.save:
                    with open(args.save, "w") as f:
                        json.dump({"traceEvents": events}, f)
    finally:
        for server, _ in servers:
            server.shutdown()
            server.server_close()
    for build, r in zip(args.builds, results):
        report(build, r)


if __name__ == "__main__":
    main()
