#!/usr/bin/python3
"""The browser build in a real browser: headless Chromium at a phone's size (390 x 844 CSS
pixels, device pixel ratio 3, touch), driven through the DevTools protocol.

    tests/web/browser_test.py BUILD_WEB_DIR [ASSETS_DIR]

Checks, through the page's exported dump query and screenshots: the first frame shows the
board; the page neither scrolls nor zooms; a touch drag over the tutorial's cells clears its
rows and ends the tutorial; after a reload the tutorial is skipped (its flag was saved in the
browser's storage) and a mouse drag draws a figure; a reload then resumes the game as it was left
(board, mission, score, turns, lifetime rows); the browser's back button opens the pause and,
at the pause's top, leaves the page; the page starts again offline from the service worker's copy; a corrupt
store in the browser's storage is kept aside and the game starts; bad stored entries (a null
record, a link, a mode that is a word, a file at /save, keys outside /save or climbing out of it)
are skipped and removed while the rest restore; a full quota is shown and saving resumes; a
second tab plays without saving and says so; the first touch starts the
sound, which an AudioWorklet plays; once its picture stands still the page rests (draws nothing,
runs no animation frames) and an input wakes it; the console shows no error and no deprecated-API warning. When the page's own early read of the
saved data fails, the save folder reads it again and the game comes back as left, nothing lost;
served without cross-origin isolation (no COOP and COEP) the sound still plays, its frames posted
to the worklet in messages. The page loads compressed (brotli from scripts/serve-web) behind a
loading screen whose bar fills with the bytes downloaded. A start that fails (no WebGL 2, a fault
in the designer data, a missing index.data or index.js) says so in words on the loading screen.
Fails with one clear line when the build, the browser or its driver is missing.
"""
import importlib.machinery
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

PHONE = {"width": 390, "height": 844, "pixelRatio": 3.0, "touch": True}


def fail(message):
    print(f"browser test: FAIL: {message}", flush=True)
    sys.exit(1)


def step(message):
    print(f"browser test: {message}", flush=True)


serve_web = importlib.machinery.SourceFileLoader(
    "serve_web", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                              "serve-web")).load_module()


class QuietHandler(serve_web.PageHandler):
    """The page's own server (precompressed files by Accept-Encoding), without its log."""

    def log_message(self, *args):
        pass


class NotIsolatedHandler(QuietHandler):
    """The page's server as a host that cannot send the cross-origin isolation headers."""

    def send_header(self, keyword, value):
        if not keyword.lower().startswith("cross-origin-"):
            super().send_header(keyword, value)


def serve(folder, handler=QuietHandler):
    return serve_web.serve(folder, 0, handler)


def open_browser(profile, extra_flags=(), metrics=None):
    """Headless Chromium as a phone: `metrics` as PHONE (its size, pixel ratio, touch)."""
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        fail("python3-selenium is not installed (scripts/install-deps installs it)")
    browser = shutil.which("chromium") or "/usr/bin/chromium"
    driver = shutil.which("chromedriver") or "/usr/bin/chromedriver"
    for path, package in ((browser, "chromium"), (driver, "chromium-driver")):
        if not os.path.exists(path):
            fail(f"{path} not found (scripts/install-deps installs {package})")
    options = Options()
    options.binary_location = browser
    for flag in ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--disable-quic",
                 f"--user-data-dir={profile}", *extra_flags]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    options.add_experimental_option("mobileEmulation", {"deviceMetrics": metrics or PHONE})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver), options=options)


# The tutorial's turn (its shot, three rows bursting into debris, the popup) is stepped by real
# time through SwiftShader; on a machine busy with other builds the page draws a few frames a
# second and the turn takes 20-30 s, though nothing is stuck. The wait for its end allows that.
TUTORIAL_END_SECONDS = 90


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.url = url
        self.events = []
        self.console = []

    def load(self):
        self.driver.get(self.url)

        def started():
            failure = self.failure()
            if failure:
                fail("the game did not start; the page says: " + failure)
            return self.js("return typeof Module !== 'undefined' && Module.started === true")

        self.wait("the game to start", started, 60)
        self.events = []

    def failure(self):
        """The loading screen's words when the start failed, else None."""
        return self.js("const f = document.querySelector('#loading.failed');"
                       "return f ? f.innerText.replace(/\\s+/g, ' ').trim() : null")

    def js(self, script):
        return self.driver.execute_script(script)

    def dump(self):
        text = self.js("return Module.ccall('upshot_web_dump', 'string', [], [])")
        state = json.loads(text)
        if state:
            self.events += state["events"]
        return state

    def cell(self, x, y):
        return json.loads(self.js(
            f"return Module.ccall('upshot_web_cell_to_page', 'string', ['number', 'number'], [{x}, {y}])"))

    def wait(self, what, condition, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            value = condition()
            if value:
                return value
            time.sleep(0.1)
        fail(f"timed out after {seconds} s waiting for {what}")

    def settle(self):
        """Until drawing is on and the board has not changed for half a second."""
        last, since = None, time.time()
        end = time.time() + 60
        while time.time() < end:
            state = self.dump()
            key = (state["canDraw"], tuple(state["grid"]))
            if key != last:
                last, since = key, time.time()
            elif state["canDraw"] and time.time() - since > 0.5:
                return state
            time.sleep(0.1)
        fail("the game did not come to rest within 60 s")

    def reached(self, cells, count):
        """Until the game's drawing holds the first `count` cells, as a finger gives the game a
        frame for each cell: a slow software renderer may take longer than a finger's pace."""
        want = [list(c) for c in cells[:count]]
        self.wait(f"the drawing to reach {want[-1]}",
                  lambda: self.dump()["drawing"][:count] == want, 10)

    def touch_drag(self, cells):
        points = [self.cell(x, y) for x, y in cells]

        def touch(kind, point):
            touches = [] if kind == "touchEnd" else [{"x": point[0], "y": point[1], "id": 1}]
            self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                        {"type": kind, "touchPoints": touches})
            time.sleep(0.08)  # a few animation frames, as a finger would take

        touch("touchStart", points[0])
        self.reached(cells, 1)
        for i, p in enumerate(points[1:], 2):
            touch("touchMove", p)
            self.reached(cells, i)
        touch("touchEnd", points[-1])

    def mouse_drag(self, cells):
        points = [self.cell(x, y) for x, y in cells]

        def mouse(kind, point, buttons):
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": point[0], "y": point[1], "button": "left",
                "buttons": buttons, "clickCount": 1})
            time.sleep(0.08)

        # A real mouse reaches a point before it presses there.
        mouse("mouseMoved", points[0], 0)
        mouse("mousePressed", points[0], 1)
        self.reached(cells, 1)
        for i, p in enumerate(points[1:], 2):
            mouse("mouseMoved", p, 1)
            self.reached(cells, i)
        mouse("mouseReleased", points[-1], 0)

    def gesture(self):
        """A key press the game does not use: the page counts it as the player's."""
        for kind in ("keyDown", "keyUp"):
            self.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": "Shift", "code": "ShiftLeft", "windowsVirtualKeyCode": 16})
        time.sleep(0.1)

    def take_console(self):
        for entry in self.driver.get_log("browser"):
            self.console.append(entry)

    def screenshot(self, path):
        self.driver.save_screenshot(path)
        return path


def tap(page, action):
    """A tap on a panel's button, where the game draws it, as a finger makes it."""
    point = page.wait("the %s button" % action, lambda: json.loads(page.js(
        "return Module.ccall('upshot_web_button_to_page', 'string', ['string'], [%s])"
        % json.dumps(action))), 20)
    for kind in ("touchStart", "touchEnd"):
        # Another finger than the drags' (touch 1).
        touches = [] if kind == "touchEnd" else [{"x": point[0], "y": point[1], "id": 2}]
        page.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": kind, "touchPoints": touches})
        time.sleep(0.1)


# Runs before the page's scripts: keeps every share of its width the loading bar takes (%).
LOADING_PROBE = """
window.upshotBar = [];
new MutationObserver(function (changes) {
  for (const change of changes) {
    const t = change.target;
    if (!t.classList || !t.classList.contains('fill')) continue;
    // The bar grows by its scale (drawn by the compositor alone), as a share of its width.
    const scale = /scaleX\(([0-9.]+)\)/.exec(t.style.transform);
    if (scale) window.upshotBar.push(Math.round(parseFloat(scale[1]) * 1000) / 10);
  }
}).observe(document, { subtree: true, attributes: true, attributeFilter: ['style'] });
"""

# Corrupts one designer-data file once the page's data is in its file system, before the game
# reads it.
DATA_FAULT = """
let module;
Object.defineProperty(window, 'Module', { configurable: true, get: () => module, set: (m) => {
  module = m;
  m.onRuntimeInitialized = () => FS.writeFile('/assets/scenes/game.json', '{"Figures": ');
}});
"""


# Makes the page's first read of the saved data (web/shell.html, as the page starts) fail; the
# reads after it succeed.
EARLY_READ_FAULT = """
(function () {
  const getAll = IDBObjectStore.prototype.getAll;
  let refused = false;
  IDBObjectStore.prototype.getAll = function () {
    if (!refused) {
      refused = true;
      throw new DOMException('refused for the test', 'UnknownError');
    }
    return getAll.apply(this, arguments);
  };
})();
"""

# Keeps the loudest sample of the blocks of sound the page posts to its worklet.
SOUND_PROBE = """
window.upshotPostedPeak = 0;
window.upshotPostedBlocks = 0;
const upshotPost = MessagePort.prototype.postMessage;
MessagePort.prototype.postMessage = function (message) {
  if (message instanceof Float32Array) {
    ++window.upshotPostedBlocks;
    for (let i = 0; i < message.length; ++i)
      window.upshotPostedPeak = Math.max(window.upshotPostedPeak, Math.abs(message[i]));
  }
  return upshotPost.apply(this, arguments);
};
"""

SOUND_PLAYS = ("return typeof upshotAudio !== 'undefined' && !!upshotAudio.node && "
               "upshotAudio.context.state === 'running' && upshotAudio.played > 0")


def check_loading(page, folder):
    """The page came compressed, behind a loading bar that filled with the bytes."""
    if "/*page-sizes*/{}" in open(os.path.join(folder, "index.html"), encoding="utf-8").read():
        fail("index.html has no file sizes for its loading bar (scripts/page-compress)")
    bar = page.js("return window.upshotBar")
    if not bar or bar[-1] != 100 or any(b < a for a, b in zip(bar, bar[1:])) or \
            not any(0 < w < 100 for w in bar):
        fail(f"the loading bar did not fill step by step to 100 %: {bar}")
    if not page.js("return document.getElementById('loading').hidden"):
        fail("the loading screen is still up after the first frame")
    files = page.js("""return performance.getEntriesByType('resource')
        .filter((e) => /index\\.(js|wasm|data)(\\?|$)/.test(e.name))
        .map((e) => [e.name.split('/').pop().split('?')[0], e.encodedBodySize,
                     e.decodedBodySize]);""")
    if len(files) != 3:
        fail(f"the page did not load its three files: {files}")
    for name, encoded, decoded in files:
        if not 0 < encoded < decoded * 0.6:
            fail(f"{name} came uncompressed ({encoded} bytes sent for {decoded}): {files}")
    step("the page loaded brotli-compressed ("
         + ", ".join(f"{n} {e // 1024} of {d // 1024} KB" for n, e, d in files)
         + f") behind a loading bar that filled in {len(bar)} steps")
    # The saved data was asked for as the page started, and the save folder took that answer
    # over: the game did not ask the browser a second time, through a connection of its own.
    early = page.js("""const early = window.upshotEarlySaves;
        if (!early) return 'no early read';
        if (!early.read) return 'no answer';
        if (early.read.problem) return early.read.problem;
        return IDBFS.dbs[early.dir] === early.read.db ? 'taken' : 'read again';""")
    if early != "taken":
        fail(f"the saved data read as the page started was not taken over: {early}")
    step("the saved data was read as the page started, while its files downloaded")


def without(folder, work, names):
    """A copy of the page's folder without the files `names` (and their compressed copies)."""
    copy = os.path.join(work, "without-" + "-".join(names))
    shutil.copytree(folder, copy, symlinks=True, ignore=lambda d, entries: [
        e for e in entries if any(e == n or e.startswith(n + ".") for n in names)
        or e == "CMakeFiles"])
    return copy


def check_failed_starts(folder, work):
    """Each start that cannot succeed says why, in a player's words, on the loading screen."""
    cases = [
        # what fails, browser flags, script run first, files left out, words the page must say
        ("no WebGL 2", ["--disable-3d-apis"], None, [], "WebGL 2"),
        ("a designer-data fault", [], DATA_FAULT, [], "files are damaged"),
        ("index.data missing", [], None, ["index.data"], "could not be downloaded"),
        ("index.js missing", [], None, ["index.js"], "could not be downloaded"),
    ]
    for what, flags, script, missing, words in cases:
        served = without(folder, work, missing) if missing else folder
        server, url = serve(served)
        driver = open_browser(os.path.join(work, "profile-" + what.replace(" ", "-")), flags)
        try:
            if script:
                driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})
            page = Page(driver, url)
            driver.get(url)
            said = page.wait(f"the page to say why it did not start ({what})", page.failure, 60)
            if words not in said or any(n not in said for n in missing):
                fail(f"with {what} the page says {said!r}, not {words!r}")
            if page.js("return typeof Module !== 'undefined' && Module.started === true"):
                fail(f"with {what} the page still reports the game as started")
            step(f"with {what} the page says: {said}")
        finally:
            driver.quit()
            server.shutdown()
            server.server_close()


def lit_fraction(png_path):
    """The fraction of the screenshot's pixels that are neither the black bars nor the dark
    backdrop (ImageMagick, already a dependency of the window test); None without it."""
    convert = shutil.which("convert")
    if not convert:
        return None
    out = subprocess.run([convert, png_path, "-colorspace", "Gray", "-threshold", "22%",
                          "-format", "%[fx:mean]", "info:"], capture_output=True, text=True)
    return float(out.stdout) if out.returncode == 0 else None


def stored_keys(driver):
    return driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const open = indexedDB.open('/save');
        open.onsuccess = () => {
          const request = open.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').getAllKeys();
          request.onsuccess = () => { done(request.result.map(String)); open.result.close(); };
          request.onerror = () => done('error: ' + request.error);
        };
        open.onerror = () => done('error: ' + open.error);""")


def check_as_left(before, after, when):
    """Fails unless `after` is the game of `before`: the same board, mission, score, turn and
    mode, with the lifetime rows counted once."""
    for key in ("grid", "mission", "missionsCompleted", "score", "game", "isTutorial"):
        if after[key] != before[key]:
            fail(f"{when} the game's {key} is {after[key]}, not {before[key]} as left")
    if after["hud"]["mission"] != before["hud"]["mission"]:
        fail(f"{when} the HUD says {after['hud']['mission']!r}, "
             f"not {before['hud']['mission']!r}")
    if after["stats"]["totalRows"] != before["stats"]["totalRows"]:
        fail(f"{when} the lifetime rows are {after['stats']['totalRows']}, "
             f"not {before['stats']['totalRows']}")


def check_resume(page):
    """A reload comes back to the game as it was left: the same board, mission, score, turn and
    mode, with the lifetime rows counted once."""
    before = page.settle()
    if not before["game"] or before["game"]["turns"] == 0:
        fail(f"no game in progress to resume: {before['game']}")
    time.sleep(1.0)  # the turn's save is written back within a frame; leave it plenty
    page.load()
    after = page.settle()
    check_as_left(before, after, "after a reload")
    step(f"a reload resumed the game as it was left: {before['game']['turns']} turns, "
         f"score {before['score']}, {before['stats']['totalRows']} lifetime rows")


def check_early_read_failing(driver, page):
    """The page's early read of the saved data fails: the save folder reads the data again its
    own way, the game comes back as it was left, and what it writes back loses nothing (the
    next start finds the same game)."""
    before = page.settle()
    if not before["game"] or before["game"]["turns"] == 0:
        fail(f"no game in progress to come back: {before['game']}")
    time.sleep(1.0)  # the turn's save is written back within a frame; leave it plenty
    added = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                   {"source": EARLY_READ_FAULT})
    try:
        page.load()
        after = page.settle()
    finally:
        driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                               {"identifier": added["identifier"]})
    problem = page.js("const r = window.upshotEarlySaves && upshotEarlySaves.read;"
                      "return r ? (r.problem || '') : null")
    if not problem:
        fail(f"the early read of the saved data did not fail ({problem!r}): nothing was tested")
    check_as_left(before, after, "with the early read failed,")
    page.take_console()
    if not any("could not be read early" in e["message"] for e in page.console):
        fail("the early read's failure was not logged")
    time.sleep(1.0)
    page.load()
    check_as_left(before, page.settle(), "at the start after it,")
    step(f"with the early read of the saved data failed ({problem}), the folder's own read "
         "brought the game back as left, and the next start finds it too")


def check_sound_without_isolation(folder, work):
    """Served by a host that sends no COOP and COEP, the page is not cross-origin isolated: its
    sound reaches the worklet in posted messages, and still plays."""
    server, url = serve(folder, NotIsolatedHandler)
    driver = open_browser(os.path.join(work, "profile-not-isolated"))
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": SOUND_PROBE})
        page = Page(driver, url)
        page.load()
        page.settle()
        if page.js("return self.crossOriginIsolated") is not False:
            fail("served without COOP and COEP, the page is still cross-origin isolated")
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                               "assets", "scenes", "game.json")) as f:
            first_cell = json.load(f)["TutorialAllowedDrawPoints"][:1]
        # A finger on a cell starts the sound, and the cell and the too short drawing sound.
        page.touch_drag(first_cell)
        page.wait("the AudioWorklet to play the game's sound", lambda: page.js(SOUND_PLAYS), 20)
        page.wait("a sound that is not silence", lambda: page.js(
            "return window.upshotPostedPeak > 0.01"), 20)
        if page.js("return !!upshotAudio.ring"):
            fail("without cross-origin isolation the page still made a shared ring")
        blocks = page.js("return window.upshotPostedBlocks")
        page.take_console()
        errors = [e for e in page.console if e["level"] == "SEVERE"]
        if errors:
            fail("without cross-origin isolation the console shows errors: "
                 + "; ".join(e["message"] for e in errors))
        step(f"not cross-origin isolated, the sound plays: {blocks} blocks posted to the "
             f"AudioWorklet, loudest sample {page.js('return window.upshotPostedPeak'):.2f}")
    finally:
        driver.quit()
        server.shutdown()
        server.server_close()


def check_saves(driver, page):
    """Bad entries in the browser's storage cost only themselves; a full quota is shown and
    saving resumes; a second tab plays without saving and says so."""
    bad = {"/save/nothing": "null",
           "/save/link": "{timestamp: new Date(), mode: 0o120777, contents: bytes('x')}",
           "/save/word-mode": "{timestamp: new Date(), mode: 'file', contents: bytes('x')}",
           "/save": "{timestamp: new Date(), mode: 0o100644, contents: bytes('x')}",
           "/etc/evil": "{timestamp: new Date(), mode: 0o100644, contents: bytes('evil')}",
           "/save/../assets/scenes/panels.json":
               "{timestamp: new Date(), mode: 0o100644, contents: bytes('broken')}"}
    entries = ",".join(f"[{json.dumps(k)}, {v}]" for k, v in bad.items())
    answer = driver.execute_async_script(f"""
        const done = arguments[arguments.length - 1];
        const bytes = (t) => new TextEncoder().encode(t);
        const entries = [{entries},
          ['/save/a/b/c.json', {{timestamp: new Date(), mode: 0o100644, contents: bytes('kept')}}]];
        const open = indexedDB.open('/save');
        open.onsuccess = () => {{
          const tx = open.result.transaction(['FILE_DATA'], 'readwrite');
          entries.forEach(([key, value]) => tx.objectStore('FILE_DATA').put(value, key));
          tx.oncomplete = () => {{ open.result.close(); done('ok'); }};
          tx.onabort = () => done('error: ' + tx.error);
        }};
        open.onerror = () => done('error: ' + open.error);""")
    if answer != "ok":
        fail(f"the bad entries could not be stored: {answer}")
    page.load()
    state = page.settle()
    if state["isTutorial"]:
        fail("with bad entries stored beside them, the good saves were not restored")
    if page.js("return FS.readFile('/save/a/b/c.json', {encoding: 'utf8'})") != "kept":
        fail("an entry whose folders were missing was not restored")
    if "broken" in page.js("return FS.readFile('/assets/scenes/panels.json', {encoding: 'utf8'})"):
        fail("a stored entry was written over the game's own data")
    if page.js("try { FS.stat('/etc/evil'); return true; } catch (e) { return false; }"):
        fail("a stored entry outside /save was restored")
    keys = stored_keys(driver)
    left = sorted(set(bad) & set(keys)) if isinstance(keys, list) else keys
    if left:
        fail(f"bad stored entries were not removed: {left}")
    page.take_console()
    skipped = [e for e in page.console if "skipped and removed" in e["message"]]
    if len(skipped) < len(bad):
        fail(f"{len(skipped)} of {len(bad)} bad entries were logged")
    step(f"{len(bad)} bad stored entries were logged, skipped and removed; the rest restored")

    # A full quota: the player is told, the files stay in memory, and once there is room the
    # game writes them by itself.
    page.js("""
        window.realPut = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function () {
          throw new DOMException('the quota is full', 'QuotaExceededError'); };
        FS.writeFile('/save/extra.txt', 'later'); Module.upshotWriteSaves();""")
    page.wait("the full quota to be shown", lambda: page.dump()["hud"]["saveNotice"] ==
              "progress can't be saved: storage full", 10)
    page.js("IDBObjectStore.prototype.put = window.realPut;")
    page.wait("saving to resume", lambda: page.dump()["hud"]["saveNotice"] == "", 15)
    page.wait("the kept file to be written", lambda: "/save/extra.txt" in stored_keys(driver), 10)
    step("a full quota is shown as 'storage full' and saving resumes when there is room")

    # A second tab on the same storage plays on without saving, and says so.
    first = driver.current_window_handle
    driver.switch_to.new_window("tab")
    second = Page(driver, page.url)
    second.load()
    notice = second.settle() and second.dump()["hud"]["saveNotice"]
    if notice != "progress can't be saved: the game is open in another tab":
        fail(f"a second tab does not say it is not saving: {notice!r}")
    second.take_console()
    page.console += second.console
    driver.close()
    driver.switch_to.window(first)
    if page.dump()["hud"]["saveNotice"] != "":
        fail("the first tab stopped saving when a second one opened")
    step("a second tab plays without saving and says so; the first goes on saving")


def check_rest(page):
    """A board whose picture stands still draws nothing and leaves the animation frames for a
    slow timer; an input brings them back at once."""
    page.wait("the page to rest once its picture stands still",
              lambda: page.js("return Module.resting === true"), 60)
    page.js("""
        const probe = { draws: 0, frames: 0, wakes: 0, resting: Module.resting };
        window.upshotRestProbe = probe;
        Object.defineProperty(Module, 'resting', {
          get: function () { return probe.resting; },
          set: function (v) { if (probe.resting && !v) ++probe.wakes; probe.resting = v; },
        });
        const P = WebGL2RenderingContext.prototype;
        for (const n of ['clear', 'drawArrays', 'drawElements', 'drawArraysInstanced',
                         'drawElementsInstanced']) {
          const f = P[n];
          P[n] = function () { ++probe.draws; return f.apply(this, arguments); };
        }
        const raf = window.requestAnimationFrame;
        window.requestAnimationFrame = function (cb) { ++probe.frames; return raf.call(window, cb); };""")
    # A timer of the game (a hint that ends, say) may change the picture meanwhile: the rest
    # notices, draws and rests again. A window of 1.5 s the page rested through must be quiet.
    for _ in range(8):
        page.wait("the page to rest", lambda: page.js("return Module.resting === true"), 60)
        page.js("Object.assign(upshotRestProbe, { draws: 0, frames: 0, wakes: 0 })")
        time.sleep(1.5)
        probe = page.js("return Object.assign({}, upshotRestProbe)")
        if probe["wakes"] == 0 and probe["resting"]:
            break
    else:
        fail(f"the page never rested for 1.5 s in a row: {probe}")
    if probe["frames"] or probe["draws"]:
        fail(f"at rest the page still runs its frames: {probe} in 1.5 s")
    page.gesture()
    if page.js("return Module.resting") is not False:
        fail("a key press did not wake the resting page")
    page.wait("the page to rest again", lambda: page.js("return Module.resting === true"), 30)
    step("at rest the page draws nothing and runs no animation frames; an input wakes it")


def main():
    if len(sys.argv) < 2:
        fail("usage: browser_test.py BUILD_WEB_DIR")
    folder = sys.argv[1]
    if not os.path.isfile(os.path.join(folder, "index.html")):
        fail(f"{folder}/index.html not found: the browser build was not built (`make web`)")
    work = tempfile.mkdtemp(prefix="upshot-browser-test-")
    server, url = serve(folder)
    driver = open_browser(os.path.join(work, "profile"))
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": LOADING_PROBE})
        page = Page(driver, url)
        started = time.time()
        page.load()
        step(f"page started in {time.time() - started:.2f} s at {url}")
        page.wait("the first frame", lambda: page.js("return Module.firstFrameMs"), 30)
        time.sleep(0.5)  # the loading screen's fade
        check_loading(page, folder)

        metrics = page.js("""return {w: innerWidth, h: innerHeight, dpr: devicePixelRatio,
            scrollW: document.documentElement.scrollWidth,
            scrollH: document.documentElement.scrollHeight,
            canvas: document.getElementById('canvas').getBoundingClientRect().toJSON()}""")
        if (metrics["w"], metrics["h"]) != (PHONE["width"], PHONE["height"]):
            fail(f"the page is {metrics['w']} x {metrics['h']}, not the phone's size")
        if metrics["scrollW"] > metrics["w"] or metrics["scrollH"] > metrics["h"]:
            fail(f"the page scrolls: {metrics}")
        canvas = metrics["canvas"]
        if round(canvas["width"]) != metrics["w"] or round(canvas["height"]) != metrics["h"]:
            fail(f"the canvas does not fill the screen: {canvas}")

        state = page.settle()
        if not state["isTutorial"]:
            fail("a first start did not begin with the tutorial")
        if all(set(row) == {"."} for row in state["grid"]):
            fail("the board is empty on the first frame")
        shot = page.screenshot(os.path.join(work, "first.png"))
        lit = lit_fraction(shot)
        if lit is not None:
            step(f"first frame: {lit:.1%} of the screen lit")
            if lit < 0.03:
                fail(f"the first frame shows no board (only {lit:.1%} of {shot} is lit)")

        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                               "assets", "scenes", "game.json")) as f:
            tutorial_cells = json.load(f)["TutorialAllowedDrawPoints"]
        page.touch_drag(tutorial_cells)
        page.wait("the tutorial to end", lambda: not page.dump()["isTutorial"],
                  TUTORIAL_END_SECONDS)
        page.settle()
        cleared = [e for e in page.events if e["name"] == "OnClearedLineEvent"]
        if len(cleared) < 3:
            fail(f"the tutorial's drag cleared {len(cleared)} rows, not 3: {page.events}")
        step(f"a touch drag over {tutorial_cells} cleared {len(cleared)} rows; tutorial over")
        # The touch started the sound: the AudioWorklet plays the frames the game renders.
        page.wait("the AudioWorklet to play the game's sound", lambda: page.js(SOUND_PLAYS), 10)
        # Served cross-origin isolated, the frames go through memory shared with the worklet.
        if not page.js("return self.crossOriginIsolated === true && !!upshotAudio.ring"):
            fail("the page is not cross-origin isolated or its sound does not use the shared ring")
        step("the sound plays through an AudioWorklet, its frames in memory shared with it")
        check_rest(page)
        page.screenshot(os.path.join(work, "after-tutorial.png"))
        page.take_console()

        time.sleep(1.0)  # the saves are written back within a frame; leave it plenty
        page.load()
        state = page.settle()
        if state["isTutorial"]:
            fail("after a reload the tutorial started again: its flag was not kept")
        step("after a reload the tutorial is skipped")
        # A mouse draws as well as a finger.
        page.mouse_drag([[0, 1], [1, 1], [2, 1], [3, 1]])
        page.wait("the mouse's drawing to be taken", lambda: page.dump() and any(
            e["name"] == "DrawnFigureEvent" for e in page.events), 10)
        page.settle()
        step("a mouse drag drew a figure")
        page.take_console()
        check_resume(page)
        check_early_read_failing(driver, page)

        # Back means back: the browser's back button opens the pause; at the pause's top it
        # leaves the page. A key the game ignores is the player's gesture that lets the page make
        # its history entry.
        driver.get("about:blank")
        page.load()
        page.settle()
        here = page.js("return performance.timeOrigin")
        page.gesture()
        if page.js("return history.state && history.state.upshot") != "back":
            fail("playing, the page made no history entry for the back button")
        driver.back()
        page.wait("the back button to open the pause", lambda: page.dump()["panel"] == "Pause")
        if page.js("return performance.timeOrigin") != here:
            fail("the back button left the page instead of opening the pause")
        step("the browser's back button opens the pause")
        page.gesture()
        driver.back()
        page.wait("back at the pause's top to leave the page",
                  lambda: page.js("return location.href") == "about:blank", 15)
        step("back at the pause's top leaves the page")
        page.take_console()
        page.load()
        page.settle()

        # Offline: once the service worker holds the page's files, the game starts without the
        # server.
        cached = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            navigator.serviceWorker.ready
              .then(() => caches.keys())
              .then((names) => Promise.all(names.map((n) => caches.open(n).then((c) => c.keys()))))
              .then((lists) => done(lists.flat().map((r) => new URL(r.url).pathname)))
              .catch((e) => done('error: ' + e));""")
        if isinstance(cached, str) or not {"/index.wasm", "/index.data", "/index.js"} <= set(cached):
            fail(f"the service worker did not keep the page's files: {cached}")
        server.shutdown()
        server.server_close()
        page.load()
        if page.settle()["isTutorial"]:
            fail("offline, the game started with the tutorial again")
        step(f"offline, the page starts again from its {len(cached)} cached files")

        check_saves(driver, page)

        # Corrupt stored content is kept aside and the game starts, as on the desktop.
        # Without a game in progress, which would go on, so that the start is a first one. The
        # storage is changed from another document of the page's origin, where no game runs that
        # could save it again.
        page.take_console()
        driver.get(page.url + "icon.svg")
        answer = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const open = indexedDB.open('/save');
            open.onsuccess = () => {
              const tx = open.result.transaction(['FILE_DATA'], 'readwrite');
              const store = tx.objectStore('FILE_DATA');
              store.put({timestamp: new Date(), mode: 0o100644,
                         contents: new TextEncoder().encode('{ not json')}, '/save/prefs.json');
              store.delete('/save/game.json');
              tx.oncomplete = () => { open.result.close(); done('ok'); };
              tx.onabort = () => done('error: ' + tx.error);
            };
            open.onerror = () => done('error: ' + open.error);""")
        if answer != "ok":
            fail(f"the browser's storage could not be changed: {answer}")
        driver.get_log("browser")  # that document's own (its missing favicon), not the game's
        page.load()
        state = page.settle()
        files = page.js("return FS.readdir('/save')")
        if "prefs.json.corrupt" not in files:
            fail(f"a corrupt store was not kept aside: /save holds {files}")
        if not state["isTutorial"]:
            fail("with its store unreadable the game did not start from the beginning")
        step("a corrupt store is kept aside as prefs.json.corrupt and the game starts")
        page.take_console()

        errors = [e for e in page.console if e["level"] == "SEVERE"]
        if errors:
            fail("the console shows errors: " + "; ".join(e["message"] for e in errors))
        deprecated = [e for e in page.console if "deprecated" in e["message"].lower()]
        if deprecated:
            fail("the console warns of deprecated APIs: "
                 + "; ".join(e["message"] for e in deprecated))
        driver.quit()
        driver = None
        check_failed_starts(folder, work)
        check_sound_without_isolation(folder, work)
        step("PASS")
    finally:
        if driver:
            driver.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
