#!/usr/bin/python3
"""The browser build in a real browser: headless Chromium at a phone's size (390 x 844 CSS
pixels, device pixel ratio 3, touch), driven through the DevTools protocol.

    tests/web/browser_test.py BUILD_WEB_DIR [ASSETS_DIR]

Checks, through the page's exported dump query and screenshots: the first frame shows the
board; the page neither scrolls nor zooms; a touch drag over the tutorial's cells clears its
rows and ends the tutorial; after a reload the tutorial is skipped (its flag was saved in the
browser's storage) and a mouse drag draws a figure; the browser's back button opens the pause and,
at the pause's top, leaves the page; the page starts again offline from the service worker's copy; a corrupt
store in the browser's storage is kept aside and the game starts; the console shows no error. Fails with one clear line when the build, the
browser or its driver is missing.
"""
import functools
import http.server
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


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json"}

    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/"


def open_browser(profile):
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
                 f"--user-data-dir={profile}"]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    options.add_experimental_option("mobileEmulation", {"deviceMetrics": PHONE})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(driver), options=options)


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.url = url
        self.events = []
        self.console = []

    def load(self):
        self.driver.get(self.url)
        self.wait("the game to start", lambda: self.js(
            "return typeof Module !== 'undefined' && Module.started === true"), 60)
        self.events = []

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


def lit_fraction(png_path):
    """The fraction of the screenshot's pixels that are neither the black bars nor the dark
    backdrop (ImageMagick, already a dependency of the window test); None without it."""
    convert = shutil.which("convert")
    if not convert:
        return None
    out = subprocess.run([convert, png_path, "-colorspace", "Gray", "-threshold", "22%",
                          "-format", "%[fx:mean]", "info:"], capture_output=True, text=True)
    return float(out.stdout) if out.returncode == 0 else None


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
        page = Page(driver, url)
        started = time.time()
        page.load()
        step(f"page started in {time.time() - started:.2f} s at {url}")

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
        page.wait("the tutorial to end", lambda: not page.dump()["isTutorial"], 30)
        page.settle()
        cleared = [e for e in page.events if e["name"] == "OnClearedLineEvent"]
        if len(cleared) < 3:
            fail(f"the tutorial's drag cleared {len(cleared)} rows, not 3: {page.events}")
        step(f"a touch drag over {tutorial_cells} cleared {len(cleared)} rows; tutorial over")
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

        # Corrupt stored content is kept aside and the game starts, as on the desktop.
        page.js("FS.writeFile('/save/prefs.json', '{ not json'); Module.upshotWriteSaves();")
        time.sleep(1.0)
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
        step("PASS")
    finally:
        driver.quit()
        server.shutdown()
        server.server_close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
