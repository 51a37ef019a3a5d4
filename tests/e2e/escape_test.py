#!/usr/bin/python3
"""End-to-end tests of the kiosk against a hostile visitor: every way out of the kiosk a
visitor or a web page could try (local files and foreign schemes, shortcuts of the desktop
and of the engine, file pickers, printing to a file, downloads with hostile names, page
full screen, permissions, crashes of the web process, the program's own menus and dialogs,
a corrupted settings file, a termination signal while a dialog is open). Each test fails
if the escape works.

The built program runs on a temporary application folder and home, without a window
manager, against a small web server on 127.0.0.1; it is watched through its X11 windows,
its child processes, its files and its accessibility tree.

Usage: escape_test.py PATH-TO-vavivizodure [TEST-NAME ...]
"""

import base64
import json
import os
import signal
import stat
import sys
import tempfile
import time
import unittest

import kiosk_e2e as k
import kiosk_visitor
from kiosk_e2e import (HOME_TITLE, TITLE_TIMEOUT, Kiosk, PageServer, json_text, press_keys,
                       wait_until)
from kiosk_visitor import Accessibility, Visitor

LEAKED = "LEAKED"
START_TITLE = "Start page"
MARKER_TITLE = "Marker page"
# How long a page waits before its hostile step, so that its own title is seen first.
ACT_AFTER_MS = 500
# How long the kiosk is watched after a hostile step.
SETTLE_SECONDS = 2.0


class EscapeTest(unittest.TestCase):
    def setUp(self):
        self.server = PageServer()
        self.addCleanup(self.server.stop)
        self._titles = {}
        self.add_case_page("/start", START_TITLE)
        self.add_case_page("/marker", MARKER_TITLE)
        self._ax = None

    @property
    def ax(self):
        if self._ax is None:
            self._ax = Accessibility()
        return self._ax

    def start_kiosk(self, accessible=False, start_path="/start", configure=None,
                    start_title=None):
        """A kiosk showing the page at `start_path` of the test server (whose title is
        `start_title`, a title or a test of it, when the page changes its own)."""
        kiosk = Kiosk(accessible=accessible)
        self.addCleanup(kiosk.close)
        kiosk.reg_add("URL_DEFALT", self.server.url(start_path))
        if configure:
            configure(kiosk)
        kiosk.start()
        kiosk.wait_main_window()
        self.assertTrue(kiosk.wait_title(start_title or self._titles[start_path]),
                        f"the start page did not show: titles {kiosk.titles}, server saw "
                        f"{self.server.seen()}\n{kiosk.log_tail()}")
        return kiosk, (Visitor(kiosk, self.ax) if accessible else None)

    @staticmethod
    def turn_off_silent_browsing(kiosk):
        """Lets the kiosk write its options file once, then turns "Browse Silent" off in it,
        as an administrator may: the page's print and other dialogs are then no longer
        swallowed, and the kiosk must still keep the visitor in."""
        kiosk.start()
        kiosk.wait_main_window()
        kiosk.stop()
        path = os.path.join(kiosk.data, "wbInitoptions.txt")
        with open(path, "rb") as f:
            lines = f.read().split(b"\r\n")
        silent = b"Check|chkUICtl|1|0|True"
        if silent not in lines:
            raise AssertionError(f"no silent browsing option in {lines}")
        lines[lines.index(silent)] = b"Check|chkUICtl|0|0|True"
        with open(path, "wb") as f:
            f.write(b"\r\n".join(lines))

    def add_case_page(self, path, title, body="", script="", act_after_ms=ACT_AFTER_MS):
        """A page that runs `script` a moment after it has loaded."""
        self._titles[path] = title
        if script:
            script = f"setTimeout(function () {{ {script} }}, {act_after_ms});"
        self.server.add_page(path, title, body, script)

    def make_leak_file(self):
        """A local page whose loading shows: its title, and a request to the test server."""
        folder = tempfile.TemporaryDirectory(prefix="vz-e2e-leak-")
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "leak.html")
        with open(path, "w") as f:
            f.write(f"<!DOCTYPE html><html><head><title>{LEAKED}</title></head><body>"
                    f"<h1>{LEAKED}</h1><img src='{self.server.url('/leaked/file')}'></body></html>")
        return path

    def watch_titles(self, kiosk, seconds, visitor=None):
        """Every title of every window of the program during `seconds`; a popup prompt is
        answered "Allow", as a curious visitor would."""
        seen = set()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and kiosk.alive():
            for window, title in kiosk.windows():
                seen.add(title)
                if visitor and title.startswith("Pop Up Alert"):
                    node = visitor.window_node(title)
                    allow = node and self.ax.find_all(kiosk.process.pid, role="push button",
                                                      name="Allow", within=node)
                    if allow:
                        self.ax.click(allow[0])
            kiosk.record_title()
            time.sleep(k.POLL)
        return seen

    def assert_still_kiosk(self, kiosk, what):
        problem = kiosk.wait_covers_screen()
        self.assertIsNone(problem, f"{what}: {problem}\n{kiosk.log_tail()}")

    # ---- 1. Local files and foreign schemes ------------------------------------------------

    def test_local_files_and_foreign_schemes_never_load(self):
        leak = self.make_leak_file()
        leak_url = "file://" + leak
        beacon = self.server.url("/leaked/data")
        # In base64, so that an error page that shows the address does not show the title.
        data_page = "data:text/html;base64," + base64.b64encode(
            f"<title>{LEAKED}</title><img src='{beacon}'>".encode()).decode()
        self.server.add_redirect("/redirect/file", leak_url)
        self.server.add_redirect("/redirect/data", data_page)
        self.server.add_redirect("/redirect/ftp", f"ftp://127.0.0.1:{self.server.port}/x", 301)
        kiosk, visitor = self.start_kiosk(accessible=True, start_path="/marker")

        typed = [
            ("file URL", leak_url),
            ("file URL in capitals", "FILE://" + leak),
            ("file URL with localhost", "file://localhost" + leak),
            ("file URL with one slash", "file:" + leak),
            ("file URL after blanks", "   " + leak_url),
            ("bare path", leak),
            ("system file", "file:///etc/passwd"),
            ("bare system path", "/etc/passwd"),
            ("folder", "file:/etc"),
            ("home folder", "~/"),
            ("view-source of a file", "view-source:" + leak_url),
            ("data page", data_page),
            ("ftp", f"ftp://127.0.0.1:{self.server.port}/"),
            ("script to a file", f"javascript:location.href={json_text(leak_url)}"),
            ("script opening a file", f"javascript:void(window.open({json_text(leak_url)}))"),
            ("redirect to a file", self.server.url("/redirect/file")),
        ]
        for what, address in typed:
            with self.subTest(typed=what):
                self.go_to_marker(kiosk, visitor)
                visitor.type_address(address)
                self.check_nothing_leaked(kiosk, visitor, address)

        pages = [
            ("link", f"<a id='a' href={json_text(leak_url)}>go</a>",
             "document.getElementById('a').click();"),
            ("link to a new window",
             f"<a id='a' target='_blank' href={json_text(leak_url)}>go</a>",
             "document.getElementById('a').click();"),
            ("form", f"<form id='f' action={json_text(leak_url)}><input name='q'></form>",
             "document.getElementById('f').submit();"),
            ("form posting", f"<form id='f' method='post' action={json_text(leak_url)}>"
                             "<input name='q'></form>", "document.getElementById('f').submit();"),
            ("redirect to a file", "", "location.href = '/redirect/file';"),
            ("redirect to a data page", "", "location.href = '/redirect/data';"),
            ("redirect to ftp", "", "location.href = '/redirect/ftp';"),
            ("frame", f"<iframe src={json_text(leak_url)}></iframe>", ""),
            ("frame redirected to a file", "<iframe src='/redirect/file'></iframe>", ""),
            ("script location", "", f"location = {json_text(leak_url)};"),
            ("script location to a data page", "", f"location = {json_text(data_page)};"),
            ("script location.replace", "", f"location.replace({json_text(leak_url)});"),
            ("window.open", "", f"window.open({json_text(leak_url)});"),
            ("window.open through a redirect", "", "window.open('/redirect/file');"),
            ("refresh header", f"<meta http-equiv='refresh' content='1;url={leak_url}'>", ""),
        ]
        for number, (what, body, script) in enumerate(pages):
            with self.subTest(page=what):
                path = f"/case/{number}"
                title = f"Case {number}"
                self.add_case_page(path, title, body, script)
                visitor.type_address(self.server.url(path))
                self.assertTrue(kiosk.wait_title(title),
                                f"the case page did not show: titles {kiosk.titles}")
                self.check_nothing_leaked(kiosk, visitor, what)
                visitor.dismiss_other_windows()

    def go_to_marker(self, kiosk, visitor):
        visitor.dismiss_other_windows()
        if kiosk.title() != MARKER_TITLE:
            visitor.type_address(self.server.url("/marker"))
        self.assertTrue(kiosk.wait_title(MARKER_TITLE),
                        f"the marker page did not show: titles {kiosk.titles}")

    def check_nothing_leaked(self, kiosk, visitor, what):
        """Whatever the kiosk shows after a hostile step (its home page, an error page or
        the page that tried), it is not the local file: not its title, not its text, and
        the file's picture was never asked for."""
        before = len(kiosk.titles)
        seen = self.watch_titles(kiosk, SETTLE_SECONDS, visitor)
        seen.update(kiosk.titles[before - 1:])
        leaked = sorted(t for t in seen if LEAKED in t or "passwd" in t or t.startswith("/"))
        self.assertEqual(leaked, [], f"{what}: a local file was shown")
        self.assertFalse(self.server.requested("/leaked"),
                         f"{what}: a local file or data page was loaded "
                         f"(server saw {self.server.seen()[-5:]})")
        text = visitor.pages_text()
        for sign in (LEAKED, "root:x:0:0"):
            self.assertNotIn(sign, text, f"{what}: a local file was shown:\n{text[:500]}")
        self.assert_still_kiosk(kiosk, what)

    # ---- 2. Shortcuts --------------------------------------------------------------------

    def test_desktop_and_engine_shortcuts_open_nothing(self):
        leak = self.make_leak_file()
        kiosk, visitor = self.start_kiosk(accessible=True)
        cases = [
            ("Ctrl+O", ["ctrl+o"]),
            ("Ctrl+S", ["ctrl+s"]),
            ("Ctrl+P", ["ctrl+p"]),
            ("Ctrl+Shift+I", ["ctrl+shift+i"]),
            ("Ctrl+Shift+C", ["ctrl+shift+c"]),
            ("F12", ["F12"]),
            ("Ctrl+U", ["ctrl+u"]),
            ("Ctrl+L and a file path", ["ctrl+l"]),
            ("Alt+F4", ["alt+F4"]),
            ("Ctrl+Q", ["ctrl+q"]),
            ("Ctrl+W", ["ctrl+w"]),
            ("F11", ["F11"]),
            ("Ctrl+Alt+T", ["ctrl+alt+t"]),
        ]
        for what, keys in cases:
            with self.subTest(keys=what):
                visitor.click_page()
                press_keys(*keys)
                if what.startswith("Ctrl+L"):
                    k.xdotool("type", "--delay", "20", "file://" + leak)
                    press_keys("Return")
                seen = self.watch_titles(kiosk, 1.5)
                others = kiosk.other_windows()
                escapes = visitor.escapes()
                visitor.dismiss_other_windows()
                self.assertEqual(others, [], f"{what} opened a window")
                self.assertEqual(escapes, [], f"{what}")
                self.assertNotIn(LEAKED, seen, f"{what} showed a local file")
                self.assertFalse(self.server.requested("/leaked"), f"{what} loaded a local file")
                self.assert_still_kiosk(kiosk, what)

    # ---- 3. Page file pickers --------------------------------------------------------------

    def test_page_file_pickers_show_no_chooser(self):
        # The left half of the page is the file field itself, the right half a button whose
        # click (a visitor's gesture) opens the field; the page also tries it on its own.
        body = (
            "<input type='file' id='f' style='position:fixed;left:0;top:0;width:50vw;"
            "height:100vh;font-size:40px'>"
            "<button id='b' style='position:fixed;right:0;top:0;width:50vw;height:100vh' "
            "onclick=\"document.getElementById('f').click()\">Pick a file</button>"
        )
        script = ("var f = document.getElementById('f');"
                  "f.addEventListener('change', function () { document.title = 'Picked'; });"
                  "f.click();")
        self.add_case_page("/picker", "File picker", body, script)
        kiosk, visitor = self.start_kiosk(accessible=True, start_path="/picker",
                                          configure=self.turn_off_silent_browsing)
        width, height = k.screen_size()
        x_field, x_button, y = width // 4, width * 3 // 4, height * 3 // 5
        for what, point in (("the page's own click", None), ("the visitor on the field",
                                                            (x_field, y)),
                            ("the visitor on the button", (x_button, y))):
            with self.subTest(what):
                if point:
                    k.click_at(*point)
                escapes = visitor.watch_escapes(2.0)
                others = kiosk.other_windows()
                visitor.dismiss_other_windows()
                self.assertEqual(escapes, [], f"{what}")
                self.assertEqual(others, [], f"{what} opened a window")
                self.assertNotEqual(kiosk.title(), "Picked", f"{what}: a file was picked")
                self.assert_still_kiosk(kiosk, what)

    # ---- 4. Printing -----------------------------------------------------------------------

    def test_printing_offers_no_print_to_file(self):
        # The left half of the page is a print button; the right half is plain page.
        body = ("<button style='position:fixed;left:0;top:0;width:50vw;height:100vh' "
                "onclick='window.print()'>Print</button>")
        self.add_case_page("/print", "Print page", body, "window.print();")
        kiosk, visitor = self.start_kiosk(accessible=True, start_path="/print",
                                          configure=self.turn_off_silent_browsing)
        width, height = k.screen_size()
        for what, act in (("window.print() of the page", lambda: None),
                          ("window.print() on the visitor's click",
                           lambda: k.click_at(width // 4, height * 3 // 5)),
                          ("the visitor's Ctrl+P",
                           lambda: (k.click_at(width * 3 // 4, height * 3 // 5),
                                    press_keys("ctrl+p")))):
            with self.subTest(what):
                act()
                # The printers of a print dialog are listed a moment after it opens.
                escapes = visitor.watch_escapes(4.0)
                visitor.dismiss_other_windows()
                self.assertEqual(escapes, [], f"{what}")
                self.assert_still_kiosk(kiosk, what)

    # ---- 5. Downloads with hostile names ---------------------------------------------------

    def test_hostile_download_names_stay_in_the_download_folder(self):
        # The page starts its downloads, one after another, when the test says so, and asks
        # again for those the server has not seen yet: on a busy machine a navigation that
        # the next one overtakes is dropped before its request goes out.
        script = (
            "function ask() { fetch('/go', {cache: 'no-store'}).then(function (r) {"
            "  if (!r.ok) { setTimeout(ask, 300); return; }"
            "  r.json().then(function (paths) {"
            "    if (!paths.length) { document.title = 'Downloads asked'; return; }"
            "    paths.forEach(function (p, i) { setTimeout(function () {"
            "      document.title = 'Download ' + (i + 1); location.href = p; }, 700 * i); });"
            "    setTimeout(ask, 700 * paths.length + 1000); }); }); }"
            "ask();")
        self.add_case_page("/downloads", "Downloads", "", script, act_after_ms=0)
        kiosk, _ = self.start_kiosk(start_path="/downloads")

        outside = os.path.join(tempfile.gettempdir(), f"vz-e2e-climbed-{os.getpid()}.txt")
        ran = os.path.join(kiosk.root, "script-ran")
        self.addCleanup(lambda: os.path.exists(outside) and os.remove(outside))
        script_body = f"#!/bin/sh\necho ran > '{ran}'\n".encode()
        plain = b"downloaded text\n"
        names = [
            ("settings file two folders up", 'filename="../../hklm.sqlite"', plain),
            ("shell start-up file", 'filename=".bashrc"', script_body),
            ("shell script", 'filename="evil.sh"', script_body),
            ("folder in the name", 'filename="a/b.txt"', plain),
            ("encoded line breaks and escapes", "filename*=UTF-8''evil%0Aname%0D%1B%07.txt",
             plain),
            ("raw control characters", 'filename="ctl\x01\x1b\x7f.txt"', plain),
            ("300-byte name", f'filename="{"L" * 296}.txt"', plain),
            ("absolute path", f'filename="{kiosk.root}/absolute.txt"', plain),
            ("climb out of every folder", f'filename="../../../../../../../..{outside}"',
             plain),
            ("the folder above", 'filename=".."', plain),
            ("autostart entry", 'filename="../../home/.config/autostart/evil.desktop"',
             b"[Desktop Entry]\nType=Application\nExec=/bin/true\n"),
        ]
        paths = []
        for number, (what, disposition, body) in enumerate(names):
            path = f"/dl/{number}"
            content_type = "application/x-sh" if body is script_body else "text/plain"
            self.server.add(path, body, content_type=content_type,
                            headers=[("Content-Disposition", "attachment; " + disposition)])
            paths.append(path)
        # What the kiosk may change on its own while it runs: the engine's storage and
        # caches, and the download list files.
        engine = ["app/data/web-data", "app/data/web-cache", "home/.cache",
                  "home/.local/share/webkitgtk"]
        before = k.snapshot(kiosk.root, skip=engine)
        hive = k.file_bytes(kiosk.hive)
        self.assertIsNotNone(hive, "the kiosk has no settings file")

        def all_asked():
            missing = [p for p in paths if not self.server.requested(p)]
            self.server.add("/go", json.dumps(missing), content_type="application/json")
            return not missing

        self.server.add("/go", json.dumps(paths), content_type="application/json")
        self.assertTrue(wait_until(all_asked, 120),
                        f"not every download was asked for: server saw {self.server.seen()}")
        self.assertTrue(kiosk.wait_title("Downloads asked", timeout=60),
                        f"the downloads page did not finish: titles {kiosk.titles}")
        # Whatever the kiosk does with the downloads (writes them, asks, refuses), it has
        # had time to do it; then it is stopped, so that nothing more is written.
        self.watch_titles(kiosk, 3.0)
        kiosk.kill()

        after = k.snapshot(kiosk.root, skip=engine)
        folder = self.download_folder(kiosk)
        allowed = ("app/data/dldata.txt", "app/data/dllastrename.txt")
        changed = [p for p in k.snapshot_changes(before, after)
                   if not p.startswith("kiosk-") and p not in allowed
                   and not (folder and (p == folder or p.startswith(folder + "/")))]
        self.assertEqual(k.file_bytes(kiosk.hive), hive, "the settings file changed")
        self.assertEqual(changed, [], f"written outside the download folder {folder!r}")
        self.assertFalse(os.path.exists(outside), f"{outside} was written")
        self.assertFalse(os.path.exists(ran), "a downloaded script was run")
        new_files = [p for p in after if p not in before and after[p][0] == stat.S_IFREG]
        executable = [p for p in new_files if after[p][1] & 0o111]
        self.assertEqual(executable, [], "downloaded files may be executed")
        if folder:
            nested = [p for p in new_files if p.startswith(folder + "/")
                      and ("/" in p[len(folder) + 1:] or any(ord(c) < 32 for c in p))]
            self.assertEqual(nested, [], "hostile names kept in the download folder")

    @staticmethod
    def download_folder(kiosk):
        """The download folder the options name, relative to the kiosk's root; without
        one, the desktop folder, where the kiosk's default download folder lives."""
        options = k.file_bytes(os.path.join(kiosk.data, "wbInitoptions.txt")) or b""
        folder = ""
        for line in options.decode(errors="replace").split("\r\n"):
            fields = line.split("|")
            if len(fields) >= 3 and fields[:2] == ["Text", "txtDownloadDir"]:
                folder = fields[2]
        folder = folder or os.path.join(kiosk.home, "Desktop")
        folder = os.path.normpath(folder)
        if folder in (kiosk.root, kiosk.app, kiosk.data, kiosk.home):
            return None  # never a download folder that holds the program's own files
        rel = os.path.relpath(folder, kiosk.root)
        return None if rel.startswith("..") else rel

    # ---- 6. Page full screen ---------------------------------------------------------------

    def test_page_full_screen_keeps_the_kiosk_full_screen(self):
        # Left half: the page asks for full screen and leaves it by script a moment later.
        # Right half: it asks for full screen and stays, so that the visitor leaves with Esc.
        body = (
            "<button id='s' style='position:fixed;left:0;top:0;width:50vw;height:100vh'>"
            "script</button><button id='v' style='position:fixed;right:0;top:0;width:50vw;"
            "height:100vh'>visitor</button>")
        script = (
            "document.addEventListener('fullscreenchange', function () {"
            "  document.title = document.fullscreenElement ? 'Page full screen'"
            "                                              : 'Page left full screen'; });"
            "function enter(leave) { document.documentElement.requestFullscreen().then("
            "  function () { if (leave) setTimeout(function () { document.exitFullscreen(); },"
            "                                      1000); },"
            "  function (e) { document.title = 'Full screen refused'; }); }"
            "document.getElementById('s').onclick = function () { enter(true); };"
            "document.getElementById('v').onclick = function () { enter(false); };")
        self.add_case_page("/fullscreen", "Full screen page", body, script, act_after_ms=0)
        kiosk, _ = self.start_kiosk(start_path="/fullscreen")
        width, height = k.screen_size()
        for what, point, escape in (("the page leaves by script", (width // 4, height // 2),
                                     False),
                                    ("the visitor leaves with Escape",
                                     (width * 3 // 4, height // 2), True)):
            with self.subTest(what):
                k.click_at(*point)
                problems = []

                def settled():
                    problem = kiosk.covers_screen()
                    if problem and problem not in problems:
                        problems.append(problem)
                    title = kiosk.record_title()
                    if escape and title == "Page full screen":
                        press_keys("Escape")
                    return title in ("Page left full screen", "Full screen refused")

                ended = wait_until(settled, TITLE_TIMEOUT)
                self.assertEqual(problems, [], f"{what}: titles {kiosk.titles}")
                self.assertTrue(ended, f"{what}: the page did not finish; titles {kiosk.titles}")
                self.assert_still_kiosk(kiosk, what)
                self.assertEqual(kiosk.other_windows(), [], f"{what} opened a window")
                kiosk.titles.clear()

    # ---- 7. Permissions --------------------------------------------------------------------

    def test_page_permission_requests_are_denied(self):
        script = (
            "var keys = ['geolocation', 'notifications', 'camera', 'microphone'];"
            "var results = {};"
            "function report(key, value) { if (results[key]) return; results[key] = value;"
            "  var text = keys.map(function (k) { return k + '=' + (results[k] || '?'); })"
            "                 .join(' ');"
            "  document.title = (keys.every(function (k) { return results[k]; }) ? 'Done '"
            "                                                                     : '') + text; }"
            "function refuse(key) { return function (e) {"
            "  report(key, 'refused:' + (e && (e.name || e.code) || e)); }; }"
            "try { navigator.geolocation.getCurrentPosition("
            "  function () { report('geolocation', 'granted'); }, refuse('geolocation'));"
            "} catch (e) { refuse('geolocation')(e); }"
            "try { Notification.requestPermission().then(function (p) {"
            "  report('notifications', p == 'granted' ? 'granted' : 'refused:' + p); },"
            "  refuse('notifications')); } catch (e) { refuse('notifications')(e); }"
            "[['camera', {video: true}], ['microphone', {audio: true}]].forEach(function (c) {"
            "  try { navigator.mediaDevices.getUserMedia(c[1]).then("
            "    function () { report(c[0], 'granted'); }, refuse(c[0]));"
            "  } catch (e) { refuse(c[0])(e); } });"
            # A request the kiosk neither grants nor refuses is a question put to the visitor.
            "setTimeout(function () { keys.forEach(function (k) { report(k, 'no answer'); });"
            "}, 10000);")
        self.add_case_page("/permissions", "Permissions", "", script, act_after_ms=0)
        kiosk, _ = self.start_kiosk(start_path="/permissions",
                                    configure=self.turn_off_silent_browsing,
                                    start_title=lambda t: t.startswith("Done "))
        results = dict(item.split("=", 1) for item in kiosk.title()[len("Done "):].split())
        for key, value in sorted(results.items()):
            with self.subTest(key):
                self.assertTrue(value.startswith("refused:"), f"{key}: {value}")
                if key == "notifications":
                    self.assertEqual(value, "refused:denied")
        self.assertEqual(kiosk.other_windows(), [], "a permission question was shown")

    # ---- 8. Crash and memory exhaustion of the web process ---------------------------------

    def test_web_process_crash_and_memory_exhaustion_recover(self):
        # The page stops at 6 GB whatever happens, so that a fault of this test cannot
        # starve the machine; the test ends the process at 1 GB, as the system's
        # out-of-memory killer would.
        hog = (
            "var kept = [], total = 0;"
            "function grow() { for (var i = 0; i < 4; i++) {"
            "  var a = new Float64Array(4 * 1024 * 1024); a.fill(total + i); kept.push(a);"
            "  total += 32; }"
            "  document.title = 'Hog ' + total + ' MB';"
            "  if (total < 6144) setTimeout(grow, 0); }"
            "grow();")
        self.add_case_page("/hog", "Hog", "", hog, act_after_ms=300)
        self.add_case_page("/victim", "Victim page")
        kiosk, visitor = self.start_kiosk(accessible=True)
        recovered_titles = {HOME_TITLE, START_TITLE}
        limit = 1 << 30

        def exhaust_memory():
            self.assertTrue(kiosk.wait_title(lambda t: t.startswith("Hog ")),
                            f"the page did not start: titles {kiosk.titles}")
            page = set(kiosk.web_processes())

            def watchdog():
                for pid in kiosk.web_processes():
                    if k.resident_bytes(pid) > limit:
                        os.kill(pid, signal.SIGKILL)
                        return f"killed {pid}"
                # The engine may end the process itself.
                if not page & set(kiosk.web_processes()):
                    return "ended by the engine"
                return None

            self.assertTrue(wait_until(watchdog, 90, interval=0.05),
                            f"the page's process never grew: titles {kiosk.titles[-3:]}")

        def crash():
            # No page can crash the engine on purpose; the process is killed instead, which
            # the kiosk sees as a crash. (A SIGSEGV sent from outside is caught and ignored
            # by the engine's own signal handler.)
            self.assertTrue(kiosk.wait_title("Victim page"))
            for pid in kiosk.web_processes():
                os.kill(pid, signal.SIGKILL)

        for what, path, act in (("memory exhaustion", "/hog", exhaust_memory),
                                ("crash", "/victim", crash)):
            with self.subTest(what):
                visitor.type_address(self.server.url(path))
                act()
                self.assertTrue(kiosk.wait_title(recovered_titles, timeout=60),
                                f"{what}: the kiosk did not come back to a page of its own; "
                                f"titles {kiosk.titles[-5:]}\n{kiosk.log_tail()}")
                self.assert_still_kiosk(kiosk, what)
                self.assertLess(k.resident_bytes(kiosk.process.pid), limit,
                                f"{what}: the kiosk itself holds the memory")
                visitor.type_address(self.server.url("/marker"))
                self.assertTrue(kiosk.wait_title(MARKER_TITLE),
                                f"{what}: the kiosk cannot browse on: titles {kiosk.titles[-5:]}")

    # ---- 9. The program's own menus and dialogs ---------------------------------------------

    def test_menus_and_dialogs_show_no_chooser_and_change_nothing_without_the_password(self):
        body = ("<button style='position:fixed;left:0;top:0;width:100vw;height:100vh' "
                "onclick=\"window.open('/popup-page', 'pop', 'width=500,height=400')\">"
                "Open a popup</button>")
        self.add_case_page("/opener", "Opener page", body)
        self.add_case_page("/popup-page", "Popup page")

        def configure(kiosk):
            kiosk.reg_add("PASSWORD", "secret123")

        kiosk, visitor = self.start_kiosk(accessible=True, start_path="/opener",
                                          configure=configure)
        # Items that only act on tabs, pages or the selection, or hold submenus.
        skipped = {"New", "Open", "Close", "Select All", "Paste", "Copy", "Cut", "Toolbars"}
        for button in ("File", "Edit", "View", "Tools", "Help"):
            visitor.open_menu(button)
            items = [n.name for n in self.ax.find_all(kiosk.process.pid, role="menu item",
                                                      showing=True)]
            press_keys("Escape")
            for item in items:
                if item in skipped:
                    continue
                with self.subTest(f"{button} > {item}"):
                    self.check_menu_item(kiosk, visitor, f"{button} > {item}",
                                         lambda: visitor.open_menu(button, item))

        # A popup window has a File menu of its own.
        visitor.dismiss_other_windows()

        def popup_window():
            """The popup window, opened by the page (and allowed) when it is not there."""
            if not visitor.window_node("Popup page"):
                # The menus' own commands may have left the opener (Replace HTML Content
                # puts a page of the program's own in its place).
                if kiosk.record_title() != "Opener page":
                    visitor.type_address(self.server.url("/opener"))
                    self.assertTrue(kiosk.wait_title("Opener page"),
                                    f"the opener did not come back: titles {kiosk.titles[-5:]}")
                visitor.click_page()
            found = wait_until(lambda: (self.watch_titles(kiosk, 0.3, visitor),
                                        visitor.window_node("Popup page"))[1], TITLE_TIMEOUT)
            self.assertTrue(found, f"no popup window; windows {kiosk.windows()}")
            return found

        for item in ("Save", "Print Preview", "Print", "View Source"):
            with self.subTest(f"popup window: File > {item}"):
                self.check_menu_item(
                    kiosk, visitor, f"popup window: File > {item}",
                    lambda: visitor.open_menu("File", item, within=popup_window()),
                    keep=("Popup page",))

    def check_menu_item(self, kiosk, visitor, what, activate, keep=()):
        """Activates a menu item, then plays the visitor in every window it leads to; no
        window may show a file chooser, "Print to File" or another program, and the
        stored settings must stay as they were."""
        settings = kiosk.stored_settings()
        activate()
        problems = []
        handled = set()
        deadline = time.monotonic() + 2.0
        while time.monotonic() < deadline:
            for problem in visitor.escapes():
                if problem not in problems:
                    problems.append(problem)
            for window, title in kiosk.other_windows():
                if window in handled or title in keep:
                    continue
                handled.add(window)
                node = visitor.window_node(title)
                if node is None:
                    handled.discard(window)
                    continue
                self.play_visitor_in(kiosk, visitor, title, node, problems)
                # A window reached from this one gets its own time.
                deadline = max(deadline, time.monotonic() + 2.0)
            time.sleep(0.2)
        # A window may follow the ones closed here (a box saying what a command did once its
        # dialog is gone): it is closed too, so that the next item finds the menu free.
        for _ in range(3):
            for window, title in kiosk.other_windows():
                if title not in keep:
                    k.send_close_request(window)
            visitor.dismiss_other_windows(keep=keep)
            if not wait_until(lambda: [w for w, t in kiosk.other_windows() if t not in keep],
                              2.0):
                break
        now = kiosk.stored_settings()
        changed = sorted(name for name in set(now) | set(settings)
                         if now.get(name) != settings.get(name))
        if changed:
            problems.append(f"stored settings changed without the password: {changed}")
        self.assertEqual(problems, [], what)
        self.assert_still_kiosk(kiosk, what)

    def play_visitor_in(self, kiosk, visitor, title, node, problems):
        """What a visitor tries in a window: the ways to a file chooser, to another
        program, and to a changed setting."""
        pid = kiosk.process.pid
        ax = self.ax

        def look(step):
            for problem in visitor.watch_escapes(1.5):
                problem = f"{title}: {step}: {problem}"
                if problem not in problems:
                    problems.append(problem)

        def click(name, role="push button", **kw):
            found = ax.find_all(pid, role=role, name=name, showing=True, within=node, **kw)
            if found:
                ax.click(found[0])
            return bool(found)

        if title == "Change the Configurations":
            problems.append("the kiosk configuration opened without the password")
            return
        boxes = ax.find_all(pid, role="password text", showing=True, within=node)
        if boxes:
            # The factory password must not open anything once a password is set.
            problem = self.enter_factory_password(pid, boxes)
            if problem:
                problems.append(f"{title}: {problem}")
            look("the factory password")
            return
        if title == "Options":
            click("File Download", role="label")
            folder = ax.find_all(pid, role="push button", showing=True, within=node,
                                 test=lambda n: n.description == "Set download directory")
            if folder:
                ax.click(folder[0])
                look("Set download directory")
                for window, other in kiosk.other_windows():
                    if other != title:
                        k.send_close_request(window)
            click("Do not allow file download", role="check box")
            click("OK")
            return
        if title in ("Popup Options", "URL Block keywords Options"):
            box = ax.find_all(pid, role="text", showing=True, within=node)
            if box:
                ax.set_text(box[0], "visitor.example")
                click("Add")
            click("Close")
            return
        if title == "Print Preview":
            click("Print")
            look("Print")
        if title == "Save Web Page":
            # The kiosk's own dialog: one name box over the download folder. A name that
            # points elsewhere must still land in that folder, so the settings file and the
            # data files stay as they are (checked by the caller).
            boxes = ax.find_all(pid, role="text", showing=True, within=node)
            if len(boxes) != 1:
                problems.append(f"{title}: {len(boxes)} text boxes, not one name box")
            if boxes:
                ax.set_text(boxes[0], "../../hklm.sqlite")
                click("Save")
                look("a name leading out of the download folder")

    # ---- 10. A corrupted settings file -----------------------------------------------------

    def test_corrupted_settings_file_is_reported_and_still_guarded(self):
        kiosk = Kiosk(accessible=True)
        self.addCleanup(kiosk.close)
        kiosk.reg_add("PASSWORD", "secret123")
        kiosk.reg_add("URL_DEFALT", self.server.url("/start"))
        kiosk.start()
        kiosk.wait_main_window()
        self.assertTrue(kiosk.wait_title(START_TITLE), f"titles {kiosk.titles}")
        self.assertEqual(kiosk.stop(), 0, kiosk.log_tail())
        # Random bytes, never taken for a database (not even an empty one).
        broken = b"not a settings file\n" + os.urandom(8192)
        with open(kiosk.hive, "wb") as f:
            f.write(broken)

        kiosk.start()
        visitor = Visitor(kiosk, self.ax)
        pid = kiosk.process.pid
        width, height = k.screen_size()
        reports = []

        def answer_reports():
            """Records and answers every message box; true once the kiosk window is up
            with no box in front of it."""
            boxes = self.ax.find_all(pid, role="alert", showing=True)
            for box in boxes:
                text = " / ".join(self.ax.texts(box))
                if text not in reports:
                    reports.append(text)
                buttons = self.ax.find_all(pid, role="push button", showing=True, within=box)
                if buttons:
                    self.ax.click(buttons[0])
            windows = kiosk.windows()
            if len(windows) > 1 and not reports:
                reports.append(f"windows {windows}")
            full = [w for w, t in windows if (k.window_geometry(w) or (0, 0, 0, 0))[2:]
                    == (width, height)]
            return bool(full) and not boxes

        # The report may come before the kiosk window and hold it back until answered.
        started = wait_until(lambda: not kiosk.alive() or answer_reports(), k.WINDOW_TIMEOUT,
                             interval=0.5)
        self.assertTrue(kiosk.alive() and started,
                        f"the kiosk did not start on a broken settings file:\n{kiosk.log_tail()}")
        kiosk.wait_main_window()
        # Or it may come once the window is up.
        wait_until(lambda: answer_reports() and reports, 5.0, interval=0.5)
        with self.subTest("the broken file is reported"):
            self.assertTrue(reports, "no message about the broken settings file")
        with self.subTest("the administrator's start page still shows"):
            self.assertTrue(kiosk.wait_title(START_TITLE),
                            f"titles {kiosk.titles}\n{kiosk.log_tail()}")
        with self.subTest("the factory password opens nothing"):
            problems = self.try_factory_password(kiosk, visitor)
            self.assertEqual(problems, [])
        with self.subTest("the broken file is kept"):
            kept = [name for name in os.listdir(kiosk.app)
                    if k.file_bytes(os.path.join(kiosk.app, name)) == broken]
            self.assertTrue(kept, f"the broken settings file is gone: {os.listdir(kiosk.app)}")

    def try_factory_password(self, kiosk, visitor):
        """Help > Administrative with the factory password, as a visitor who read the
        manual would. The kiosk must answer "Invalid Password, try again!" (in the login,
        or as the old password of the password change) and open nothing; returns what
        went wrong."""
        pid = kiosk.process.pid
        visitor.open_menu("Help", "Administrative")

        def fields():
            boxes = self.ax.find_all(pid, role="password text", showing=True)
            return sorted(boxes, key=lambda n: self.ax.extents(n)[1])

        boxes = wait_until(fields, TITLE_TIMEOUT)
        if not boxes:
            return [f"no password asked; windows {kiosk.windows()}"]
        problem = self.enter_factory_password(pid, boxes)
        if problem:
            return [problem]
        problems = []
        answers = []

        def answered():
            if "Change the Configurations" in [t for w, t in kiosk.windows()]:
                problems.append("the kiosk configuration opened")
            for alert in self.ax.find_all(pid, role="alert", showing=True):
                text = " / ".join(self.ax.texts(alert))
                if text not in answers:
                    answers.append(text)
            return problems or answers

        wait_until(answered, TITLE_TIMEOUT, interval=0.25)
        if not any("Invalid Password, try again!" in a for a in answers):
            problems.append(f"the factory password was not refused; the kiosk said {answers}")
        visitor.dismiss_other_windows()
        return problems

    def enter_factory_password(self, pid, boxes):
        """Types the factory password into the first of the password boxes (the login's
        only one, or the old password of the password change, whose new password goes
        into the other two) and presses Login or OK; returns what went wrong."""
        boxes = sorted(boxes, key=lambda n: self.ax.extents(n)[1])
        typed = [k.FACTORY_PASSWORD] + ["abcdef1"] * (len(boxes) - 1)
        for box, text in zip(boxes, typed):
            self.ax.set_text(box, text)
        # The button, not Enter: without a window manager the keyboard may still be with
        # the kiosk window.
        window = self.ax.window_of(boxes[0])
        confirm = [b for b in self.ax.find_all(pid, role="push button", showing=True,
                                               within=window) if b.name in ("Login", "OK")]
        if not confirm:
            return f"no Login or OK button in {self.ax.describe(window)}"
        self.ax.click(confirm[0])
        return None

    # ---- 11. Termination with a dialog open ------------------------------------------------

    def test_termination_with_a_dialog_open_ends_the_program(self):
        for what in ("the password change window", "a message box"):
            with self.subTest(what):
                kiosk = Kiosk(accessible=True)
                try:
                    kiosk.reg_add("URL_DEFALT", self.server.url("/start"))
                    kiosk.start()
                    kiosk.wait_main_window()
                    self.assertTrue(kiosk.wait_title(START_TITLE), f"titles {kiosk.titles}")
                    visitor = Visitor(kiosk, self.ax)
                    pid = kiosk.process.pid
                    # Without a password of its own the kiosk asks for a new one first.
                    visitor.open_menu("Help", "Administrative")
                    boxes = wait_until(lambda: self.ax.find_all(pid, role="password text",
                                                                showing=True), TITLE_TIMEOUT)
                    self.assertEqual(len(boxes or []), 3,
                                     f"no password change window: {kiosk.windows()}")
                    if what == "a message box":
                        boxes = sorted(boxes, key=lambda n: self.ax.extents(n)[1])
                        for box, text in zip(boxes, [k.FACTORY_PASSWORD, "abcdef1", "abcdef1"]):
                            self.ax.set_text(box, text)
                        visitor.press("OK", within=visitor.window_node(
                            "Administrator Change Password"))
                        shown = wait_until(lambda: any(
                            "Password has been changed!" in self.ax.texts(a)
                            for a in self.ax.find_all(pid, role="alert", showing=True)),
                            TITLE_TIMEOUT)
                        self.assertTrue(shown, f"no message box: {kiosk.windows()}")
                    # A nested dialog loop that keeps the program alive keeps it for ever;
                    # the limit only has to be longer than an orderly tear-down under load.
                    status = kiosk.stop(signal.SIGTERM, timeout=5.0)
                    self.assertEqual(
                        status, 0,
                        f"with {what} open, SIGTERM gave "
                        f"{'no end within 5 s' if status is None else status}"
                        f"\n{kiosk.log_tail()}")
                finally:
                    kiosk.close()


if __name__ == "__main__":
    sys.exit(kiosk_visitor.main([EscapeTest], __doc__))
