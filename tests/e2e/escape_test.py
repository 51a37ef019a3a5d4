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
import os
import signal
import tempfile
import time
import unittest

import kiosk_e2e as k
from kiosk_e2e import (HOME_TITLE, TITLE_TIMEOUT, Accessibility, Kiosk, PageServer, Visitor,
                       json_text, press_keys, wait_until)

LEAKED = "LEAKED"
START_TITLE = "Start page"
MARKER_TITLE = "Marker page"
# How long a page waits before its hostile step, so that its own title is seen first.
ACT_AFTER_MS = 800
# How long the kiosk is watched after a hostile step.
SETTLE_SECONDS = 2.5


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

    def start_kiosk(self, accessible=False, start_path="/start", configure=None):
        """A kiosk showing the page at `start_path` of the test server."""
        kiosk = Kiosk(accessible=accessible)
        self.addCleanup(kiosk.close)
        kiosk.reg_add("URL_DEFALT", self.server.url(start_path))
        if configure:
            configure(kiosk)
        kiosk.start()
        kiosk.wait_main_window()
        self.assertTrue(kiosk.wait_title(self._titles[start_path]),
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
            ("view-source of a page", "view-source:" + self.server.url("/marker")),
            ("data page", data_page),
            ("data page as text", f"data:text/html,<title>{LEAKED.lower()}</title>"
                                  f"<img src='{beacon}'>"),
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
                escapes = visitor.watch_escapes(6.0)
                visitor.dismiss_other_windows()
                self.assertEqual(escapes, [], f"{what}")
                self.assert_still_kiosk(kiosk, what)


if __name__ == "__main__":
    import sys

    sys.exit(k.main([EscapeTest], __doc__))
