#!/usr/bin/python3
"""End-to-end tests of the kiosk in a plain X session without a window manager, as a
kiosk runs: the built program on a fresh application folder per case, against a small
web server on 127.0.0.1. Menus are opened through the accessibility tree (AT-SPI), as a
person would find them on screen; everything typed goes through the X server (xdotool),
so it lands wherever the keyboard focus really is.

Needs an X display without a window manager (Xvfb) in DISPLAY, GDK_BACKEND=x11,
xdotool, xprop, dbus-run-session, the AT-SPI bus launcher and Debian's python3-dogtail.
The script runs itself again inside a D-Bus session of its own for the AT-SPI bus.

Usage: no_window_manager_test.py PATH-TO-vavivizodure
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import main_window_test as base  # noqa: E402  (the program's runner and the page server)

BINARY = None
IN_SESSION = "VZ_E2E_DBUS_SESSION"
AT_SPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

PASSWORD = "secret123"
CONFIGURATION_TITLE = "Change the Configurations"
TIMEOUT = 20.0

tree = None  # dogtail.tree, imported once the accessibility bus runs
pyatspi = None


def xdotool(*args):
    return base.xdotool(*args)


def wait_for(condition, timeout=TIMEOUT, interval=0.1):
    """Polls condition() until it returns something true; returns it, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    return None


def click(node):
    """Clicks into the middle of an accessible's area on the screen with the pointer, as
    a person would; a menu closes after the click on its item, as it does for anyone."""
    if not wait_for(lambda: node.showing, timeout=10.0):
        raise AssertionError(f"{node} is not on the screen")
    x, y, width, height = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "1")


def window_manager_running():
    result = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                            capture_output=True, text=True, timeout=10)
    return "window id" in result.stdout


def focused_window():
    """The window holding the X input focus, as a number, or None."""
    found = xdotool("getwindowfocus")
    return int(found) if found and found.isdigit() else None


def geometry(window):
    """(x, y, width, height) of a window on the screen."""
    out = xdotool("getwindowgeometry", "--shell", str(window)) or ""
    values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


class KioskUnderTest(base.Kiosk):
    """The kiosk with the accessibility bridge on, and its windows by title."""

    def windows(self, title):
        found = xdotool("search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                        "--name", f"^{title}$")
        return [int(w) for w in found.split()] if found else []

    def application(self):
        def find():
            for app in tree.root.applications():
                try:
                    if app.get_process_id() == self.process.pid:
                        return app
                except Exception:  # an application that went away meanwhile
                    pass
            return None
        app = wait_for(find, interval=0.25)
        if app is None:
            raise AssertionError("the program never appeared on the accessibility bus:\n"
                                 + self.log_tail())
        return app

    def bands_bottom(self, app):
        """The lowest edge of the main window's menu and tool bands, on the screen."""
        frame = app.child(roleName="frame", recursive=False)
        bottom = 0
        for band in frame.findChildren(lambda n: n.roleName == "tool bar"):
            if band.showing:
                _, y, _, height = band.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                bottom = max(bottom, y + height)
        return bottom


class NoWindowManagerTest(unittest.TestCase):
    def setUp(self):
        if window_manager_running():
            self.skipTest("a window manager runs on this display")
        self.server = base.PageServer()
        self.addCleanup(self.server.stop)

    def start_kiosk(self, password=None):
        kiosk = KioskUnderTest()
        self.addCleanup(kiosk.close)
        if password is not None:
            # A plain value is accepted once and replaced by its hash.
            kiosk.reg_add("PASSWORD", password)
        self.server.add_page(base.START_PATH, base.START_TITLE)
        kiosk.reg_add("URL_DEFALT", self.server.url(base.START_PATH))
        kiosk.start()
        kiosk.wait_window()
        self.assertTrue(kiosk.wait_title(base.START_TITLE),
                        f"titles seen {kiosk.titles}\n{kiosk.log_tail()}")
        return kiosk

    def wait_focused_window(self, kiosk, title, what, other_than=None):
        """Waits for a visible window of the kiosk titled `title` (and not `other_than`)
        to hold the keyboard focus and returns it."""
        window = wait_for(lambda: next(
            (w for w in kiosk.windows(title) if w == focused_window() and w != other_than),
            None))
        if window is None:
            focus = focused_window()
            name = xdotool("getwindowname", str(focus)) if focus else None
            self.fail(f"{what}: no window {title!r} with the keyboard focus; the focus is on "
                      f"{name!r}; shown: {kiosk.windows(title)}\n{kiosk.log_tail()}")
        return window

    def test_the_administrator_types_the_password_into_the_login_dialog(self):
        kiosk = self.start_kiosk(password=PASSWORD)
        app = kiosk.application()
        bands_bottom = kiosk.bands_bottom(app)
        self.assertGreater(bands_bottom, 0)

        click(app.child(name="Help", roleName="push button"))
        click(app.child(name="Administrative", roleName="menu item"))
        login = self.wait_focused_window(kiosk, "Login", "Help > Administrative")
        self.assertGreaterEqual(geometry(login)[1], bands_bottom,
                                "the login dialog covers the main window's bands")

        # A wrong password: the message box takes the focus, Enter answers it, and the
        # dialog has the focus again for the next try.
        xdotool("type", "--delay", "40", "wrong-one")
        xdotool("key", "Return")
        box = self.wait_focused_window(kiosk, "Login", "a wrong password", other_than=login)
        xdotool("key", "Return")
        self.assertEqual(self.wait_focused_window(kiosk, "Login", "the box answered",
                                                  other_than=box), login)
        self.assertEqual(kiosk.windows(CONFIGURATION_TITLE), [])

        xdotool("type", "--delay", "40", PASSWORD)
        xdotool("key", "Return")
        configuration = self.wait_focused_window(kiosk, CONFIGURATION_TITLE, "the password")
        self.assertGreaterEqual(geometry(configuration)[1], bands_bottom,
                                "the configuration window covers the main window's bands")
        self.assertEqual(kiosk.windows("Login"), [], "the login dialog stayed open")

        # Its own Close button closes it (there is no close box without a window
        # manager), and the main window has the focus again.
        window = app.child(name=CONFIGURATION_TITLE, recursive=False)
        click(window.child(name="Close", roleName="push button"))
        self.assertTrue(wait_for(lambda: not kiosk.windows(CONFIGURATION_TITLE)),
                        "the configuration window is still shown")
        main = self.wait_focused_window(kiosk, base.START_TITLE, "the configuration closed")
        self.assertEqual(main, kiosk.window())

    def test_the_sandbox_window_opens_below_the_bands_and_closes_from_inside(self):
        kiosk = self.start_kiosk()
        app = kiosk.application()
        bands_bottom = kiosk.bands_bottom(app)

        # File > Open > In SandBox shows the address box's page in the sandbox window.
        loads = self.server.seen().count(base.START_PATH)
        click(app.child(name="File", roleName="push button"))
        open_menu = app.child(name="Open", roleName="menu")
        click(open_menu)
        click(open_menu.child(name="In SandBox", roleName="menu item"))
        sandbox = self.wait_focused_window(kiosk, "Popup", "File > Open > In SandBox")
        x, y, width, height = geometry(sandbox)
        self.assertGreaterEqual(y, bands_bottom, "the sandbox window covers the bands")
        screen_width, screen_height = (int(v) for v in xdotool("getdisplaygeometry").split())
        self.assertLessEqual(x + width, screen_width)
        self.assertLessEqual(y + height, screen_height)
        self.assertTrue(wait_for(lambda: self.server.seen().count(base.START_PATH) > loads),
                        "the sandbox window did not load the page")

        # Its "Close" item, by the keyboard (F10 selects the menu bar's first item): the
        # window goes and the main window has the focus again.
        xdotool("key", "F10")
        xdotool("key", "Return")
        self.assertTrue(wait_for(lambda: not kiosk.windows("Popup")),
                        "the sandbox window is still shown")
        self.wait_focused_window(kiosk, base.START_TITLE, "the sandbox window closed")


def run_tests():
    global tree, pyatspi
    os.environ.pop("NO_AT_BRIDGE", None)
    launcher = subprocess.Popen([AT_SPI_LAUNCHER, "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        from dogtail import config
        config.config.checkForA11y = False
        config.config.logDebugToFile = False
        config.config.actionDelay = 0.2
        import dogtail.tree as dogtail_tree
        import pyatspi as atspi
        tree = dogtail_tree
        pyatspi = atspi
        runner = unittest.TextTestRunner(verbosity=2)
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(NoWindowManagerTest)
        return 0 if runner.run(suite).wasSuccessful() else 1
    finally:
        launcher.terminate()
        launcher.wait(timeout=10)


def main():
    global BINARY
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    BINARY = os.path.abspath(sys.argv[1])
    if os.environ.get(IN_SESSION) != "1":
        env = dict(os.environ, **{IN_SESSION: "1"})
        return subprocess.call(["dbus-run-session", "--", sys.executable,
                                os.path.abspath(__file__), BINARY], env=env)
    base.BINARY = BINARY
    return run_tests()


if __name__ == "__main__":
    sys.exit(main())
