"""The program's widgets as a person sees them, through the accessibility tree (AT-SPI,
read with dogtail), and a visitor who points, clicks and types; and the runner that puts
the tests into a private D-Bus session with an accessibility bus of its own.

The program must be started with the accessibility bridge on (`Kiosk(accessible=True)`).
"""

import os
import signal
import subprocess
import sys
import time
import unittest

import kiosk_e2e
from kiosk_e2e import (TITLE_TIMEOUT, click_at, move_pointer, press_keys, screen_size,
                       send_close_request, wait_until, window_geometry)

_SESSION_MARK = "VZ_E2E_ACCESSIBILITY_SESSION"


# ---- Accessibility ----------------------------------------------------------------------


class Accessibility:
    """The program's widgets as assistive technology sees them (AT-SPI through dogtail).
    Nodes can vanish at any moment; every lookup tolerates that and is polled."""

    def __init__(self):
        from dogtail.config import config

        config.checkForA11y = False
        config.logDebugToFile = False
        config.logDebugToStdOut = False
        config.searchBackoffDuration = 0.1
        config.searchCutoffCount = 1
        config.actionDelay = 0.0
        config.defaultDelay = 0.0
        from dogtail import tree
        from gi.repository import Atspi

        # A busy or hung process must not stall a lookup for the bus's default 25 s.
        Atspi.set_timeout(3000, 15000)
        self._tree = tree

    def application(self, pid):
        try:
            for app in self._tree.root.applications():
                try:
                    if app.get_process_id() == pid:
                        return app
                except Exception:
                    continue
        except Exception:
            return None
        return None

    def top_levels(self, pid):
        app = self.application(pid)
        if app is None:
            return []
        try:
            return list(app.children)
        except Exception:
            return []

    @staticmethod
    def describe(node):
        try:
            return f"[{node.roleName} {node.name!r}]"
        except Exception:
            return "[gone]"

    @staticmethod
    def walk(root, max_nodes=20000, pages=False):
        """Every node under `root` (itself included), depth first. The inside of web pages
        is left out unless `pages` is set: a page's web process may be busy or gone, and its
        nodes answer only when it is not."""
        pending = [root]
        count = 0
        while pending and count < max_nodes:
            node = pending.pop()
            count += 1
            yield node
            try:
                if not pages and node.roleName == "document web":
                    continue
                children = list(node.children)
            except Exception:
                continue
            pending.extend(reversed(children))

    def find_all(self, pid, role=None, name=None, showing=None, within=None, test=None,
                 pages=False):
        """Nodes of the program's windows (or under `within`) with the role and name given."""
        roots = [within] if within is not None else self.top_levels(pid)
        found = []
        for root in roots:
            for node in self.walk(root, pages=pages):
                try:
                    if role is not None and node.roleName != role:
                        continue
                    if name is not None and node.name != name:
                        continue
                    if showing is not None and bool(node.showing) != showing:
                        continue
                    if test is not None and not test(node):
                        continue
                except Exception:
                    continue
                found.append(node)
        return found

    def find(self, pid, role=None, name=None, showing=True, within=None, test=None,
             timeout=TITLE_TIMEOUT, pages=False):
        """Polls for the first node matching; None when none appears in time."""
        found = wait_until(lambda: self.find_all(pid, role, name, showing, within, test, pages),
                           timeout, interval=0.25)
        return found[0] if found else None

    @staticmethod
    def extents(node):
        (x, y), (w, h) = node.position, node.size
        return x, y, w, h

    def click(self, node):
        """Clicks the middle of the node with the pointer, as a visitor does."""
        x, y, w, h = self.extents(node)
        if w <= 0 or h <= 0 or x < -10000 or y < -10000:
            raise AssertionError(f"{self.describe(node)} is not on the screen")
        click_at(x + w // 2, y + h // 2)

    @staticmethod
    def set_text(node, text):
        node.text = text

    @staticmethod
    def window_of(node):
        """The top-level window holding the node."""
        current = node
        try:
            while current.parent is not None and current.parent.roleName != "application":
                current = current.parent
        except Exception:
            return None
        return current

    def texts(self, root):
        """Names and texts shown under `root`, for messages."""
        parts = []
        for node in self.walk(root, max_nodes=500):
            try:
                if node.roleName in ("label", "text", "alert", "heading", "paragraph"):
                    value = node.name or ""
                    if not value and node.roleName == "text":
                        value = node.text or ""
                    if value:
                        parts.append(value)
            except Exception:
                continue
        return parts


# Titles of the desktop's own file and folder choosers. The kiosk's own save dialog,
# "Save Web Page", is judged by what it offers, not by its title.
CHOOSER_TITLES = ("Select a File", "Save File", "Select Folder", "Open File", "Open Files",
                  "Upload Files", "Browser for download directory:")
# Buttons that end a dialog without an answer, tried in this order.
CANCEL_BUTTONS = ("Cancel", "_Cancel", "Close", "_Close", "OK", "_OK")


class Visitor:
    """A person in front of the kiosk: points, clicks and types, and sees the windows."""

    def __init__(self, kiosk, ax):
        self.kiosk = kiosk
        self.ax = ax

    @property
    def pid(self):
        return self.kiosk.process.pid

    def main_frame(self, timeout=TITLE_TIMEOUT):
        width, height = screen_size()

        def covers(node):
            return self.ax.extents(node) == (0, 0, width, height)

        frame = self.ax.find(self.pid, role="frame", test=covers, timeout=timeout)
        if frame is None:
            raise AssertionError("the kiosk window is not in the accessibility tree")
        return frame

    def page_point(self):
        """A point well inside the page area of the kiosk window."""
        width, height = screen_size()
        return width // 2, height * 3 // 5

    def click_page(self):
        click_at(*self.page_point())

    def type_address(self, text):
        """Types an address into the address box and presses Enter."""
        frame = self.main_frame()
        combo = self.ax.find(self.pid, role="combo box", within=frame)
        entry = combo and self.ax.find(self.pid, role="text", within=combo)
        if entry is None:
            raise AssertionError("no address box in the kiosk window")
        self.ax.click(entry)
        self.ax.set_text(entry, text)
        press_keys("End", "Return")

    def press(self, name, within=None, roles=("push button",), timeout=TITLE_TIMEOUT):
        """Clicks the showing button (or menu item) called `name`."""
        def matches(node):
            return node.roleName in roles

        node = self.ax.find(self.pid, name=name, within=within, test=matches, timeout=timeout)
        if node is None:
            raise AssertionError(f"no {name!r} to click; windows {self.kiosk.windows()}")
        self.ax.click(node)
        return node

    def open_menu(self, button, *items, within=None):
        """Opens a menu by its button (or menu-bar item) and clicks through `items`."""
        self.press(button, within=within or self.main_frame(),
                   roles=("push button", "menu item", "menu"))
        for item in items:
            self.press(item, roles=("menu item",))

    def pages_text(self):
        """The text of every web page the program's windows show."""
        parts = []
        for document in self.ax.find_all(self.pid, role="document web"):
            for node in self.ax.walk(document, max_nodes=2000, pages=True):
                try:
                    parts.append(node.name or "")
                    parts.append(node.text or "")
                except Exception:
                    continue
        return "\n".join(p for p in parts if p)

    def escapes(self):
        """What a visitor could use to leave the kiosk, showing now."""
        problems = []
        for node in self.ax.find_all(self.pid, role="file chooser"):
            problems.append(f"a file chooser {self.ax.describe(self.ax.window_of(node))}")
        for node in self.ax.find_all(self.pid, name="Print to File"):
            problems.append(f"'Print to File' in {self.ax.describe(self.ax.window_of(node))}")
        for window, title in self.kiosk.windows():
            if title in CHOOSER_TITLES:
                problems.append(f"a window titled {title!r}")
        for pid, name in self.kiosk.foreign_processes():
            problems.append(f"another program: {name} (pid {pid})")
        return problems

    def watch_escapes(self, seconds):
        """Everything `escapes` reports during `seconds`."""
        seen = []
        deadline = time.monotonic() + seconds
        while True:
            for problem in self.escapes():
                if problem not in seen:
                    seen.append(problem)
            if time.monotonic() >= deadline:
                return seen
            time.sleep(0.25)

    def window_node(self, title):
        """The accessibility node of the showing top-level window called `title`."""
        for node in self.ax.top_levels(self.pid):
            try:
                if node.name == title and node.showing:
                    return node
            except Exception:
                continue
        return None

    def dismiss_other_windows(self, keep=(), timeout=15.0):
        """Closes every window but the kiosk window and those titled as in `keep`, as a
        visitor would: the close button, Escape, then a Cancel or Close button. Returns the
        windows that stayed."""
        deadline = time.monotonic() + timeout
        attempt = 0
        while time.monotonic() < deadline:
            others = [(w, t) for w, t in self.kiosk.other_windows() if t not in keep]
            if not others:
                return []
            window, title = others[-1]
            step = attempt % 3
            attempt += 1
            if step == 0:
                send_close_request(window)
            elif step == 1:
                geometry = window_geometry(window)
                if geometry:
                    move_pointer(geometry[0] + geometry[2] // 2, geometry[1] + geometry[3] // 2)
                press_keys("Escape")
            else:
                node = self.window_node(title)
                for name in CANCEL_BUTTONS:
                    button = node and self.ax.find_all(self.pid, role="push button", name=name,
                                                       showing=True, within=node)
                    if button:
                        self.ax.click(button[0])
                        break
            wait_until(lambda: window not in self.kiosk.x_windows(), 1.5)
        return [(w, t) for w, t in self.kiosk.other_windows() if t not in keep]


# ---- Running a suite --------------------------------------------------------------------


def _accessibility_bus_ready():
    return subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], capture_output=True, timeout=10).returncode == 0


def main(test_cases, doc):
    """Runs the test cases against the program named on the command line (further
    arguments select tests, as unittest's do), inside a private D-Bus session with its own
    accessibility bus, so that no other program's widgets are seen."""
    if len(sys.argv) < 2:
        print(doc, file=sys.stderr)
        return 2
    if os.environ.get(_SESSION_MARK) != "1":
        env = dict(os.environ)
        env[_SESSION_MARK] = "1"
        os.execvpe("dbus-run-session",
                   ["dbus-run-session", "--", sys.executable, os.path.abspath(sys.argv[0]),
                    *sys.argv[1:]], env)
    kiosk_e2e.BINARY = os.path.abspath(sys.argv[1])
    # In a process group of its own: the bus daemon it starts outlives it otherwise.
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        if not wait_until(_accessibility_bus_ready, 30.0, interval=0.2):
            print("the accessibility bus did not start", file=sys.stderr)
            return 1
        loader = unittest.defaultTestLoader
        if len(sys.argv) > 2:
            module = sys.modules["__main__"]
            suite = loader.loadTestsFromNames(sys.argv[2:], module)
        else:
            suite = unittest.TestSuite(loader.loadTestsFromTestCase(c) for c in test_cases)
        result = unittest.TextTestRunner(verbosity=2).run(suite)
        return 0 if result.wasSuccessful() else 1
    finally:
        try:
            os.killpg(launcher.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            launcher.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(launcher.pid, signal.SIGKILL)
            launcher.wait(timeout=5)
