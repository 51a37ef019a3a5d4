#!/usr/bin/python3
"""End-to-end tests of the kiosk's main window: the built program started on a fresh
application folder per case, against a small web server on 127.0.0.1, checked through
its X11 window (title, geometry, state), the requests the server saw and its exit status.

Needs an X display without a window manager (Xvfb) in DISPLAY, GDK_BACKEND=x11, and
xdotool and xprop on the PATH.

Usage: main_window_test.py PATH-TO-vavivizodure
"""

import ctypes
import ctypes.util
import http.server
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BINARY = None

TIMER_KEY = r"HKLM\Software\Kestralwick\KestralwickTimer"
HOME_TITLE = "Vaviv Izodure"
START_TITLE = "Start page"
START_PATH = "/start"

# How long the start page stays before its script leaves it: long enough for the title
# poll to see it, so that a later home title is known to come from a refused navigation
# and not from the window's first title, which is the product name as well.
LEAVE_AFTER_MS = 1200
WINDOW_TIMEOUT = 20.0
TITLE_TIMEOUT = 10.0
# After a refusal, how long the window must keep the home page and the server must not
# see the refused address.
SETTLE_SECONDS = 1.0


class PageServer:
    """Serves small HTML pages on 127.0.0.1 and records every path asked for."""

    def __init__(self):
        self._pages = {}
        self._seen = []
        self._lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                with server._lock:
                    server._seen.append(self.path)
                    body = server._pages.get(self.path)
                if body is None:
                    self.send_error(404)
                    return
                data = body.encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self._httpd.daemon_threads = True
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    def stop(self):
        self._httpd.shutdown()
        self._httpd.server_close()
        self._thread.join(timeout=5)

    def url(self, path):
        return f"http://127.0.0.1:{self._httpd.server_address[1]}{path}"

    def add_page(self, path, title, go_to=None, by_link=False):
        """A page titled `title`; with `go_to`, a moment after loading its script either
        assigns that text to location.href or, with `by_link`, clicks a link to it."""
        script = ""
        if go_to is not None:
            if by_link:
                leave = (
                    "var a = document.createElement('a'); a.href = "
                    f"{json.dumps(go_to)}; a.textContent = 'go'; "
                    "document.body.appendChild(a); a.click();"
                )
            else:
                leave = f"location.href = {json.dumps(go_to)};"
            script = (
                "<script>setTimeout(function () { "
                f"{leave} }}, {LEAVE_AFTER_MS});</script>"
            )
        with self._lock:
            self._pages[path] = (
                f"<!DOCTYPE html><html><head><title>{title}</title></head>"
                f"<body><h1>{title}</h1>{script}</body></html>"
            )

    def requested(self, path):
        with self._lock:
            return path in self._seen

    def seen(self):
        with self._lock:
            return list(self._seen)


def xdotool(*args):
    result = subprocess.run(
        ["xdotool", *args], capture_output=True, text=True, timeout=10
    )
    return result.stdout.strip() if result.returncode == 0 else None


def send_close_request(window):
    """Asks the window to close as a window manager does when its close button or
    Alt+F4 is used: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW. xdotool's
    windowclose destroys the window outright, which no visitor can do."""

    class ClientMessageData(ctypes.Union):
        _fields_ = [("b", ctypes.c_char * 20), ("s", ctypes.c_short * 10),
                    ("l", ctypes.c_long * 5)]

    class XClientMessageEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ClientMessageData)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]

    name = ctypes.util.find_library("X11") or "libX11.so.6"
    x11 = ctypes.CDLL(name)
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = x11.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        event = XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.send_event = 1
        event.xclient.display = display
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data.l[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data.l[1] = 0  # CurrentTime
        if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


class Kiosk:
    """One run of the program on its own application folder."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="vz-e2e-window-")
        self.app = self._dir.name
        self.process = None
        self.titles = []
        self._log = None

    def reg_add(self, name, value):
        result = subprocess.run(
            [BINARY, "--app-dir", self.app, "reg", "add", TIMER_KEY, "/v", name,
             "/t", "REG_SZ", "/d", value, "/f"],
            capture_output=True, timeout=60,
        )
        if result.returncode != 0:
            raise RuntimeError(f"reg add {name}: {result.stderr.decode(errors='replace')}")

    def write_list(self, file_name, keywords):
        data = os.path.join(self.app, "data")
        os.makedirs(data, exist_ok=True)
        with open(os.path.join(data, file_name), "w", encoding="utf-8", newline="") as f:
            f.write("".join(k + "\r\n" for k in keywords))

    def start(self):
        self._log = open(os.path.join(self.app, "kiosk.log"), "wb")
        self.process = subprocess.Popen(
            [BINARY, "--app-dir", self.app],
            stdin=subprocess.DEVNULL, stdout=self._log, stderr=subprocess.STDOUT,
        )

    def log_tail(self, lines=15):
        try:
            with open(os.path.join(self.app, "kiosk.log"), "rb") as f:
                text = f.read().decode(errors="replace")
        except OSError:
            return ""
        return "\n".join(text.splitlines()[-lines:])

    def window(self):
        """The visible top-level window of this process, or None."""
        found = xdotool("search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                        "--class", "vavivizodure")
        if not found:
            return None
        return int(found.split()[0])

    def wait_window(self, timeout=WINDOW_TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError(
                    f"the program ended with status {self.process.returncode}:\n"
                    + self.log_tail())
            window = self.window()
            if window:
                return window
            time.sleep(0.1)
        raise AssertionError("no visible window of the program appeared:\n" + self.log_tail())

    def title(self):
        window = self.window()
        return xdotool("getwindowname", str(window)) if window else None

    def wait_title(self, expected, timeout=TITLE_TIMEOUT):
        """Polls the window title until it is `expected`; records every title seen."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            title = self.title()
            if title is not None and (not self.titles or self.titles[-1] != title):
                self.titles.append(title)
            if title == expected:
                return True
            if self.process.poll() is not None:
                return False
            time.sleep(0.1)
        return False

    def stop(self, sig=signal.SIGTERM, timeout=5.0):
        """Sends `sig` and returns the exit status, or None if the program did not end."""
        if self.process is None or self.process.poll() is not None:
            return self.process.returncode if self.process else None
        self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.process is not None and self.process.poll() is None:
            if self.stop(signal.SIGTERM, timeout=3.0) is None:
                self.process.kill()
                self.process.wait(timeout=10)
        if self._log:
            self._log.close()
            self._log = None
        self._dir.cleanup()


class MainWindowTest(unittest.TestCase):
    def setUp(self):
        self.server = PageServer()
        self.addCleanup(self.server.stop)

    def new_kiosk(self):
        kiosk = Kiosk()
        self.addCleanup(kiosk.close)
        return kiosk

    def start_with_start_page(self, kiosk, go_to=None, block_mode=None, by_link=False):
        self.server.add_page(START_PATH, START_TITLE, go_to, by_link)
        kiosk.reg_add("URL_DEFALT", self.server.url(START_PATH))
        if block_mode is not None:
            kiosk.reg_add("URL_BLOCK", block_mode)
        kiosk.start()
        kiosk.wait_window()
        self.assertTrue(
            kiosk.wait_title(START_TITLE),
            f"the start page did not show; titles seen {kiosk.titles}, server saw "
            f"{self.server.seen()}\n{kiosk.log_tail()}",
        )

    def test_without_configuration_shows_the_built_in_home_page(self):
        kiosk = self.new_kiosk()
        kiosk.start()
        window = kiosk.wait_window()
        self.assertTrue(kiosk.wait_title(HOME_TITLE), f"titles seen {kiosk.titles}")
        self.assertTrue(os.path.isdir(os.path.join(kiosk.app, "data")))
        # The options file is created from the defaults on the first start.
        options = os.path.join(kiosk.app, "data", "wbInitoptions.txt")
        with open(options, "rb") as f:
            lines = f.read().split(b"\r\n")
        self.assertIn(b"Check|chkUICtl|1|3|True", lines)
        self.assertIn(b"Check|chkUICtl|1|4|True", lines)
        self.assertEqual(xdotool("getwindowpid", str(window)), str(kiosk.process.pid))

    def test_start_page_from_the_registry_is_shown(self):
        kiosk = self.new_kiosk()
        self.start_with_start_page(kiosk)
        self.assertTrue(self.server.requested(START_PATH))

    def test_navigations_are_checked_by_the_address_and_the_keyword_lists(self):
        # (what, target path or address, URL_BLOCK, allowed.txt, disallowed.txt, loads)
        # A target path starting with "/" is on the test server and has a page of its own.
        cases = [
            ("local file by a link", "file:///etc/passwd", None, None, None, False),
            ("foreign scheme", "ftp://127.0.0.1/x", None, None, None, False),
            ("drive path", "C:\\Windows\\win.ini", None, None, None, False),
            ("keyword in disallowed.txt", "/casino/games", "1", None,
             ["nothing-here", "casino"], False),
            ("own site mark with an empty allow list", "/kestralwick/info", "0", None,
             None, True),
            ("keyword in allowed.txt", "/library/allowedword/page", "0", ["allowedword"],
             None, True),
            ("no keyword of allowed.txt", "/library/other/page", "0", ["allowedword"],
             None, False),
        ]
        for what, target, mode, allowed, disallowed, loads in cases:
            with self.subTest(what):
                kiosk = Kiosk()
                try:
                    if allowed is not None:
                        kiosk.write_list("allowed.txt", allowed)
                    if disallowed is not None:
                        kiosk.write_list("disallowed.txt", disallowed)
                    on_server = target.startswith("/")
                    target_title = f"Target {what}"
                    if on_server:
                        self.server.add_page(target, target_title)
                    address = self.server.url(target) if on_server else target
                    self.start_with_start_page(kiosk, go_to=address, block_mode=mode,
                                               by_link=what.endswith("by a link"))

                    expected = target_title if loads else HOME_TITLE
                    reached = kiosk.wait_title(expected)
                    if reached and not loads:
                        # The refused address must not load a moment later either.
                        time.sleep(SETTLE_SECONDS)
                        reached = kiosk.title() == HOME_TITLE
                    self.assertTrue(
                        reached,
                        f"{address}: expected the title {expected!r}; titles seen "
                        f"{kiosk.titles}, now {kiosk.title()!r}",
                    )
                    if on_server:
                        self.assertEqual(
                            self.server.requested(target), loads,
                            f"server saw {self.server.seen()}",
                        )
                finally:
                    kiosk.close()

    def test_a_page_script_never_opens_a_local_file(self):
        # The engine itself refuses a web page's script sending the browser to a local
        # file, before the kiosk's check is asked: nothing loads and the visitor stays on
        # the page. (A link to the file is caught and sent home, above.)
        kiosk = self.new_kiosk()
        self.start_with_start_page(kiosk, go_to="file:///etc/passwd")
        time.sleep(LEAVE_AFTER_MS / 1000 + SETTLE_SECONDS)
        self.assertEqual(kiosk.title(), START_TITLE, f"titles seen {kiosk.titles}")
        self.assertNotIn("passwd", " ".join(kiosk.titles))

    def test_termination_signals_end_the_program_with_status_0(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(sig.name):
                kiosk = Kiosk()
                try:
                    # The start page's title shows that the main loop runs, so the
                    # program's signal handling is in place.
                    self.start_with_start_page(kiosk)
                    status = kiosk.stop(sig, timeout=5.0)
                    self.assertEqual(
                        status, 0,
                        f"after {sig.name}: {'still running' if status is None else status}"
                        f"\n{kiosk.log_tail()}",
                    )
                finally:
                    kiosk.close()

    def test_window_covers_the_screen_and_ignores_close_requests(self):
        kiosk = self.new_kiosk()
        kiosk.start()
        window = kiosk.wait_window()
        self.assertTrue(kiosk.wait_title(HOME_TITLE))
        screen = xdotool("getdisplaygeometry")
        self.assertIsNotNone(screen)
        width, height = screen.split()

        wanted = f"Position: 0,0 (screen: 0)\n  Geometry: {width}x{height}"
        deadline = time.monotonic() + 5.0
        geometry = None
        while time.monotonic() < deadline:
            geometry = xdotool("getwindowgeometry", str(window))
            if geometry and wanted in geometry:
                break
            time.sleep(0.1)
        self.assertIn(wanted, geometry or "")
        state = subprocess.run(["xprop", "-id", str(window), "_NET_WM_STATE"],
                               capture_output=True, text=True, timeout=10).stdout
        self.assertIn("_NET_WM_STATE_FULLSCREEN", state)

        send_close_request(window)
        time.sleep(1.5)
        self.assertIsNone(kiosk.process.poll(), "the program ended on a close request")
        self.assertEqual(kiosk.window(), window, "the window went away on a close request")
        self.assertEqual(kiosk.title(), HOME_TITLE)


def main():
    global BINARY
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    BINARY = os.path.abspath(sys.argv[1])
    runner = unittest.TextTestRunner(verbosity=2)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(MainWindowTest)
    return 0 if runner.run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
