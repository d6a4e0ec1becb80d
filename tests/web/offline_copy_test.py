#!/usr/bin/python3
"""The page's offline copy (its service worker) in headless Chromium at a phone's size, on a
copy of the browser build served by scripts/serve-web:

- a returning player's load (the browser started again on the profile of a first visit) asks
  the server for the page only: the game's files come from the copy, without a round trip;
- a new build reaches the player at the first load after it is served (its page names new
  addresses, which no old copy answers), and the old build's copy is dropped once the new
  build's worker takes over;
- the page still starts with no server at all.

    tests/web/offline_copy_test.py BUILD_WEB_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402  (its browser, page driver and server)
from browser_test import Page, fail, step  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
GAME_FILES = ("index.js", "index.wasm", "index.data")


class CountingHandler(browser_test.QuietHandler):
    """The page's server, serving the folder `root` (a new build is served by changing it, all
    its files at once) and keeping the path of every request it answers."""
    root = None
    asked = []
    lock = threading.Lock()

    def send_head(self):
        # The folder of the moment, not of the connection's start: the browser opens
        # connections ahead of its requests.
        self.directory = CountingHandler.root
        with self.lock:
            self.asked.append(self.path)
        return super().send_head()


def page_copy(build, folder):
    """The page's files of the build folder `build`, copied into `folder`."""
    shutil.copytree(build, folder, ignore=lambda d, entries: [
        e for e in entries if os.path.isdir(os.path.join(d, e))])


def copied_files():
    """The game's files the worker's copy holds, as "name?v=digest"."""
    return """
        const done = arguments[arguments.length - 1];
        navigator.serviceWorker.ready.then(() => caches.keys())
          .then((names) => Promise.all(names.map((n) => caches.open(n).then((c) => c.keys()))))
          .then((lists) => done(lists.flat().map((r) => r.url.split('/').pop())
                                .filter((n) => n.includes('?v='))))
          .catch((e) => done('error: ' + e));"""


def wait_for_copy(page, names):
    """Until the worker's copy holds exactly the files `names` ("name?v=digest") of the game."""
    def holds():
        held = page.driver.execute_async_script(copied_files())
        return not isinstance(held, str) and set(held) >= set(names) and held
    return page.wait("the service worker's copy of the page's files", holds, 60)


def addresses(folder):
    """The game's files as the page in `folder` names them ("index.js?v=digest")."""
    text = open(os.path.join(folder, "index.html"), encoding="utf-8").read()
    found = []
    for name in GAME_FILES:
        at = text.find(name + "?v=")
        if at < 0:
            fail(f"index.html names {name} without a digest of its content")
        end = at + len(name) + 3
        while end < len(text) and text[end].isalnum():
            end += 1
        found.append(text[at:end])
    return found


def load(driver, url):
    page = Page(driver, url)
    page.load()
    page.wait("the first frame", lambda: page.js("return Module.firstFrameMs"), 60)
    return page


def main():
    if len(sys.argv) < 2:
        fail("usage: offline_copy_test.py BUILD_WEB_DIR")
    build = sys.argv[1]
    if not os.path.isfile(os.path.join(build, "index.html")):
        fail(f"{build}/index.html not found: the browser build was not built (`make web`)")
    work = tempfile.mkdtemp(prefix="upshot-offline-test-")
    # The build as it is, and a next build whose code differs (so its page names a new address
    # for it), made before it is served.
    folder, next_folder = os.path.join(work, "page"), os.path.join(work, "next")
    page_copy(build, folder)
    page_copy(build, next_folder)
    with open(os.path.join(next_folder, "index.js"), "a") as f:
        f.write("\nModule.upshotBuildMark = 'the next build';\n")
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "page-compress"), next_folder],
                   check=True)
    CountingHandler.root = folder
    server, url = browser_test.serve_web.serve(folder, 0, CountingHandler)
    profile = os.path.join(work, "profile")
    try:
        first = addresses(folder)
        driver = browser_test.open_browser(profile)
        try:
            page = load(driver, url)
            wait_for_copy(page, first)
        finally:
            driver.quit()
        step("a first visit keeps the page's files in the service worker's copy")

        CountingHandler.asked = []
        driver = browser_test.open_browser(profile)
        try:
            page = load(driver, url)
            asked = [p for p in CountingHandler.asked if p.split("?")[0].lstrip("/") in GAME_FILES]
            if asked:
                fail(f"a returning player's load asked the server for {asked}, which the "
                     f"service worker's copy holds")
            if not any(p.split("?")[0] in ("/", "/index.html") for p in CountingHandler.asked):
                fail(f"a returning player's load did not ask the server for the page "
                     f"(a new build would not reach it): {CountingHandler.asked}")
            step(f"a returning player's load asks the server only for "
                 f"{sorted(set(CountingHandler.asked))}")

            second = addresses(next_folder)
            if second[0] == first[0] or second[1:] != first[1:]:
                fail(f"the next build's addresses {second} do not follow its files ({first})")
            CountingHandler.root = next_folder
            page = load(driver, url)
            if page.js("return Module.upshotBuildMark") != "the next build":
                fail("the first load after a new build was served ran the old build's code")
            step("the first load after a new build runs the new build")
            wait_for_copy(page, second)
            held = page.wait("the old build's copy to be dropped", lambda: (lambda held: first[0]
                             not in held and held)(page.driver.execute_async_script(copied_files())), 30)
            step(f"the new build's worker keeps {sorted(held)}, the old build's code dropped")
        finally:
            driver.quit()

        server.shutdown()
        server.server_close()
        server = None
        driver = browser_test.open_browser(profile)
        try:
            page = load(driver, url)
            if page.js("return Module.upshotBuildMark") != "the next build":
                fail("offline, the page started an old build")
            step("with no server, the page starts the new build from the copy")
        finally:
            driver.quit()
    finally:
        if server:
            server.shutdown()
            server.server_close()
        shutil.rmtree(work, ignore_errors=True)
    step("passed")


if __name__ == "__main__":
    main()
