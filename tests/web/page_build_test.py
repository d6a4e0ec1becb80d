#!/usr/bin/python3
"""The tools that make the page small, without a browser: the precompressed files the page's
server picks by Accept-Encoding (scripts/serve-web), the copies the build writes beside each file
(scripts/page-compress), and the fonts cut to the glyphs the game shows and renamed as their
licence asks (scripts/page-assets).

    tests/web/page_build_test.py
"""
import gzip
import http.client
import importlib.machinery
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import brotli
from fontTools.ttLib import TTFont

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPTS = os.path.join(ROOT, "scripts")
serve_web = importlib.machinery.SourceFileLoader(
    "serve_web", os.path.join(SCRIPTS, "serve-web")).load_module()


def read(path):
    with open(path, "rb") as f:
        return f.read()


class QuietHandler(serve_web.PageHandler):
    def log_message(self, *args):
        pass


def page_folder(work, more=None):
    """A small page: index.html with the loading screen's sizes placeholder and three files
    (and the files `more`, name to text, over or beside them)."""
    folder = os.path.join(work, "page")
    os.makedirs(folder)
    files = {"index.html": "<script>const sizes = /*page-sizes*/{};</script>" + "<p>x</p>" * 200,
             "index.js": "console.log('upshot');\n" * 300,
             "index.wasm": "\0asm" + "\1\2\3\4" * 2000,
             "index.data": json.dumps({"Figures": list(range(500))}), **(more or {})}
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    subprocess.run([sys.executable, os.path.join(SCRIPTS, "page-compress"), folder], check=True)
    return folder, files


class ContentAddresses(unittest.TestCase):
    """The game's files are named by a digest of their content in the page and in its service
    worker (the offline copy answers such an address without the network): a changed file gets a
    new address when the build runs again, an unchanged one keeps its own."""

    def test_each_changed_file_gets_a_new_address_and_only_it(self):
        work = tempfile.mkdtemp(prefix="upshot-page-test-")
        try:
            folder, files = page_folder(work, {
                "index.html": "<script>const sizes = /*page-sizes*/{};</script>"
                              "<link href=\"index.wasm?v=BUILD\"><script src=\"index.js?v=BUILD\">"
                              "</script>const a = 'index.data?v=BUILD';",
                "sw.js": "const FILES = ['index.js?v=BUILD', 'index.wasm?v=BUILD', "
                         "'index.data?v=BUILD', 'leaderboard.js?v=BUILD', 'icon.svg'];",
                "leaderboard.js": "// the board\n"})

            def addresses():
                named = {}
                for page in ("index.html", "sw.js"):
                    text = read(os.path.join(folder, page)).decode()
                    self.assertEqual(brotli.decompress(read(os.path.join(folder, page + ".br")))
                                     .decode(), text, f"{page}'s compressed copy is stale")
                    for name, version in re.findall(r"([a-z]+\.[a-z]+)\?v=(\w+)", text):
                        named.setdefault(name, set()).add(version)
                return named

            first = addresses()
            self.assertEqual(set(first), {"index.js", "index.wasm", "index.data", "leaderboard.js"})
            for name, versions in first.items():
                self.assertEqual(len(versions), 1, f"{name} has several addresses: {versions}")
                self.assertNotIn("BUILD", versions, f"{name} kept no digest")
            with open(os.path.join(folder, "index.js"), "a") as f:
                f.write("console.log('a new build');\n")
            subprocess.run([sys.executable, os.path.join(SCRIPTS, "page-compress"), folder],
                           check=True)
            second = addresses()
            for name in first:
                if name == "index.js":
                    self.assertNotEqual(second[name], first[name], "index.js kept its address")
                else:
                    self.assertEqual(second[name], first[name], f"{name} changed its address")
            html = read(os.path.join(folder, "index.html")).decode()
            sizes = json.loads(html.split("/*page-sizes*/", 1)[1].split(";", 1)[0])
            self.assertEqual(sizes["index.js"], os.path.getsize(os.path.join(folder, "index.js")))
        finally:
            shutil.rmtree(work, ignore_errors=True)


class PrecompressedServing(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="upshot-page-test-")
        cls.folder, cls.files = page_folder(cls.work)
        cls.server, url = serve_web.serve(cls.folder, 0, QuietHandler)
        cls.port = cls.server.server_address[1]

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def get(self, path, headers=None, method="GET"):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request(method, path, headers=headers or {})
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_the_build_writes_the_sizes_and_smaller_copies(self):
        html = read(os.path.join(self.folder, "index.html")).decode()
        sizes = json.loads(html.split("/*page-sizes*/", 1)[1].split(";", 1)[0])
        self.assertEqual(sizes, {n: len(self.files[n].encode()) for n in
                                 ("index.js", "index.wasm", "index.data")})
        for name in self.files:
            path = os.path.join(self.folder, name)
            raw = read(path)
            self.assertEqual(brotli.decompress(read(path + ".br")), raw)
            self.assertEqual(gzip.decompress(read(path + ".gz")), raw)
            self.assertLess(os.path.getsize(path + ".br"), len(raw))

    def test_the_coding_follows_accept_encoding(self):
        cases = [
            # Accept-Encoding, the coding sent
            ("br, gzip, deflate", "br"),
            ("gzip, deflate, br", "br"),
            ("gzip", "gzip"),
            ("GZIP;q=0.5", "gzip"),
            ("br;q=0, gzip", "gzip"),
            ("br;q=0, gzip;q=0", None),
            ("*", "br"),
            ("br;q=0, *", "gzip"),
            ("identity", None),
            (None, None),
        ]
        for header, coding in cases:
            with self.subTest(accept=header):
                response, body = self.get("/index.wasm",
                                          {"Accept-Encoding": header} if header else {})
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Encoding"), coding)
                self.assertEqual(response.getheader("Content-Type"), "application/wasm")
                self.assertEqual(response.getheader("Vary"), "Accept-Encoding")
                self.assertEqual(int(response.getheader("Content-Length")), len(body))
                decoded = {"br": brotli.decompress, "gzip": gzip.decompress,
                           None: lambda b: b}[coding](body)
                self.assertEqual(decoded, self.files["index.wasm"].encode())

    def test_the_folder_serves_its_page_and_refuses_what_it_lacks(self):
        response, body = self.get("/", {"Accept-Encoding": "br"})
        self.assertEqual(response.getheader("Content-Encoding"), "br")
        self.assertEqual(response.getheader("Content-Type"), "text/html; charset=utf-8")
        self.assertIn(b"page-sizes", brotli.decompress(body))
        # Cross-origin isolated, so the page may share memory with its audio worklet.
        self.assertEqual((response.getheader("Cross-Origin-Opener-Policy"),
                          response.getheader("Cross-Origin-Embedder-Policy")),
                         ("same-origin", "require-corp"))
        self.assertEqual(self.get("/missing.data", {"Accept-Encoding": "br"})[0].status, 404)
        # A path never leaves the folder.
        self.assertEqual(self.get("/../../../../etc/hostname")[0].status, 404)
        head, body = self.get("/index.js", {"Accept-Encoding": "gzip"}, "HEAD")
        self.assertEqual((head.status, head.getheader("Content-Encoding"), body), (200, "gzip", b""))
        stamp = head.getheader("Last-Modified")
        again, body = self.get("/index.js", {"Accept-Encoding": "gzip", "If-Modified-Since": stamp})
        self.assertEqual((again.status, body), (304, b""))


class FontSubset(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="upshot-font-test-")
        cls.assets = os.path.join(cls.work, "assets")
        shutil.copytree(os.path.join(ROOT, "assets"), cls.assets)
        # A text of the designer data with letters beyond the fixed set must bring its glyphs.
        with open(os.path.join(cls.assets, "scenes", "extra.json"), "w", encoding="utf-8") as f:
            json.dump({"Text": "Ωμέγα ⇄"}, f, ensure_ascii=False)
        cls.out = os.path.join(cls.work, "page-assets")
        subprocess.run([sys.executable, os.path.join(SCRIPTS, "page-assets"), cls.assets,
                        os.path.join(ROOT, "src"), cls.out], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_each_subset_draws_what_the_game_can_show_as_the_original_does(self):
        fonts = [("DejaVuSans.ttf", "UpshotSans.ttf"), ("DejaVuSans-Bold.ttf", "UpshotSans-Bold.ttf")]
        for original_name, subset_name in fonts:
            with self.subTest(font=subset_name):
                original = TTFont(os.path.join(self.assets, "fonts", original_name))
                subset = TTFont(os.path.join(self.out, "fonts", subset_name))
                cmap, original_cmap = subset.getBestCmap(), original.getBestCmap()
                wanted = "Goal: clear the level 0123456789 ×–… Zoë Łukasz Ωμέγα ⇄ €"
                for c in wanted:
                    self.assertIn(ord(c), cmap, f"{c!r} is missing from {subset_name}")
                    # The same advance: a text lays out as it does with the whole font.
                    self.assertEqual(subset["hmtx"][cmap[ord(c)]][0],
                                     original["hmtx"][original_cmap[ord(c)]][0], repr(c))
                self.assertNotIn(ord("あ"), cmap)  # outside the subset: the missing-glyph box
                self.assertGreater(subset["glyf"][".notdef"].numberOfContours, 0)
                self.assertIn("GPOS", subset)  # the kerning the labels use
                self.assertLess(os.path.getsize(os.path.join(self.out, "fonts", subset_name)),
                                os.path.getsize(os.path.join(self.assets, "fonts", original_name)) / 5)

    def test_the_subsets_are_renamed_and_keep_the_notices(self):
        for subset_name in ("UpshotSans.ttf", "UpshotSans-Bold.ttf"):
            with self.subTest(font=subset_name):
                names = TTFont(os.path.join(self.out, "fonts", subset_name))["name"]
                for name_id in (1, 3, 4, 6, 16, 17, 18, 21, 22, 25):
                    for record in names.names:
                        if record.nameID == name_id:
                            text = record.toUnicode()
                            for word in ("Bitstream", "Vera", "DejaVu"):
                                self.assertNotIn(word, text, f"name {name_id}: {text}")
                self.assertEqual(names.getDebugName(1), "Upshot Sans")
                self.assertIn("Bitstream", names.getDebugName(0))  # the copyright notice
                self.assertIn("Bitstream", names.getDebugName(13))  # the licence
        self.assertTrue(os.path.isfile(os.path.join(self.out, "fonts", "LICENSE")))
        self.assertFalse(any(n.endswith(".ttf") and n.startswith("DejaVu")
                             for n in os.listdir(os.path.join(self.out, "fonts"))))
        self.assertTrue(os.path.isfile(os.path.join(self.out, "scenes", "game.json")))


class WebConfigure(unittest.TestCase):
    """scripts/web-configure: a build folder follows the library folder web-deps names."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="upshot-web-configure-test-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        # emcmake stands in for the real configure: it logs its arguments and writes the cache
        # entry a configure would.
        bin_dir = os.path.join(self.work, "bin")
        os.makedirs(bin_dir)
        self.log = os.path.join(self.work, "emcmake.log")
        with open(os.path.join(bin_dir, "emcmake"), "w") as f:
            f.write(f"""#!/usr/bin/env bash
echo "$*" >> {self.log}
while [ $# -gt 0 ]; do
  case $1 in
    -B) build=$2; shift;;
    -DUPSHOT_WEB_SYSROOT=*) sysroot=${{1#*=}};;
  esac
  shift
done
mkdir -p "$build"
echo "UPSHOT_WEB_SYSROOT:PATH=$sysroot" > "$build/CMakeCache.txt"
""")
        os.chmod(os.path.join(bin_dir, "emcmake"), 0o755)
        self.env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ["PATH"])
        self.build = os.path.join(self.work, "build-web")

    def sysroot(self, name, complete=True):
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        if complete:
            open(os.path.join(folder, ".complete"), "w").close()
        return folder

    def configure(self, sysroot):
        result = subprocess.run([os.path.join(SCRIPTS, "web-configure"), self.build, sysroot,
                                 "-DCMAKE_BUILD_TYPE=Release"], env=self.env,
                                capture_output=True, text=True)
        calls = read(self.log).decode().splitlines() if os.path.exists(self.log) else []
        if os.path.exists(self.log):
            os.remove(self.log)
        return result.returncode, calls

    def configured_for(self):
        return read(os.path.join(self.build, "CMakeCache.txt")).decode().strip().split("=", 1)[1]

    def test_a_folder_is_configured_again_only_when_the_libraries_change(self):
        old, new = self.sysroot("sysroot-old"), self.sysroot("sysroot-new")
        status, calls = self.configure(old)
        self.assertEqual(status, 0)
        self.assertEqual(len(calls), 1)
        self.assertIn("-DCMAKE_BUILD_TYPE=Release", calls[0])  # a first configure's settings
        self.assertEqual(self.configured_for(), old)
        self.assertEqual(self.configure(old), (0, []))  # up to date: left alone
        status, calls = self.configure(new)
        self.assertEqual((status, len(calls)), (0, 1))
        self.assertNotIn("CMAKE_BUILD_TYPE", calls[0])  # the folder's own settings are kept
        self.assertEqual(self.configured_for(), new)

    def test_an_unfinished_library_folder_is_refused(self):
        good = self.sysroot("sysroot-good")
        self.configure(good)
        for sysroot in (self.sysroot("sysroot-partial", complete=False),
                        os.path.join(self.work, "missing")):
            with self.subTest(sysroot=sysroot):
                status, calls = self.configure(sysroot)
                self.assertNotEqual(status, 0)
                self.assertEqual(calls, [])
                self.assertEqual(self.configured_for(), good)


if __name__ == "__main__":
    unittest.main(verbosity=2)
