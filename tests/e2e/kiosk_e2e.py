"""Shared pieces of the end-to-end tests: the built program started on a temporary
application folder and home, a small web server on 127.0.0.1, the program's X11 windows
and child processes, and snapshots of folders. (kiosk_visitor.py adds the accessibility
tree.)

Needs an X display without a window manager (Xvfb) in DISPLAY, GDK_BACKEND=x11, and
xdotool, xprop and xwininfo on the PATH.
"""

import hashlib
import http.server
import json
import os
import signal
import stat
import subprocess
import tempfile
import threading
import time

BINARY = None

TIMER_KEY = r"HKLM\Software\Kestralwick\KestralwickTimer"
# The built-in home page's title, also the main window's first title.
HOME_TITLE = "Vaviv Izodure"
FACTORY_PASSWORD = "pluvialmarshgate"

# Every wait polls; the limits are generous so that the tests pass with both cores busy.
WINDOW_TIMEOUT = 45.0
TITLE_TIMEOUT = 30.0
POLL = 0.1

# What the program may start: the engine's own helper processes and its sandbox.
ENGINE_HELPERS = ("WebKitWebProcess", "WebKitNetworkProcess", "WebKitGPUProcess", "bwrap",
                  "xdg-dbus-proxy")

def wait_until(condition, timeout, interval=POLL):
    """Polls `condition` until it gives a true value or `timeout` seconds pass; returns
    its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


# ---- The web server ---------------------------------------------------------------------


class PageServer:
    """Serves fixed responses on 127.0.0.1 and records every path asked for."""

    def __init__(self):
        self._routes = {}
        self._seen = []
        self._lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def _answer(self):
                with server._lock:
                    server._seen.append(self.path)
                    route = server._routes.get(self.path)
                    if route is None:
                        route = server._routes.get(self.path.split("?", 1)[0])
                if route is None:
                    self.send_error(404)
                    return
                status, headers, body = route
                self.send_response(status)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(body)

            do_GET = _answer
            do_HEAD = _answer

            def do_POST(self):
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
                self._answer()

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

    @property
    def port(self):
        return self._httpd.server_address[1]

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def add(self, path, body, status=200, headers=None,
            content_type="text/html; charset=utf-8"):
        if isinstance(body, str):
            body = body.encode("utf-8")
        all_headers = [("Content-Type", content_type)] if content_type else []
        all_headers += list(headers or [])
        with self._lock:
            self._routes[path] = (status, all_headers, body)

    def add_page(self, path, title, body="", script=""):
        """An HTML page titled `title` with `body`, and `script` run once it has loaded."""
        if script:
            script = ("<script>window.addEventListener('load', function () {"
                      f" {script} }});</script>")
        self.add(path, f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>{title}</title>"
                       f"</head><body><h1>{title}</h1>{body}{script}</body></html>")

    def add_redirect(self, path, location, status=302):
        self.add(path, b"", status=status, headers=[("Location", location)], content_type=None)

    def requested(self, prefix):
        with self._lock:
            return any(p.startswith(prefix) for p in self._seen)

    def seen(self):
        with self._lock:
            return list(self._seen)


# ---- X11 ------------------------------------------------------------------------------


def run_tool(*args, timeout=10):
    try:
        result = subprocess.run(list(args), capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    return result.stdout.strip() if result.returncode == 0 else None


def xdotool(*args):
    return run_tool("xdotool", *args)


def screen_size():
    width, height = xdotool("getdisplaygeometry").split()
    return int(width), int(height)


def window_title(window):
    return xdotool("getwindowname", str(window))


def window_geometry(window):
    """(x, y, width, height) of the window, or None when it is gone."""
    text = xdotool("getwindowgeometry", "--shell", str(window))
    if not text:
        return None
    values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    try:
        return (int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"]))
    except (KeyError, ValueError):
        return None


def window_is_fullscreen(window):
    state = run_tool("xprop", "-id", str(window), "_NET_WM_STATE") or ""
    return "_NET_WM_STATE_FULLSCREEN" in state


def is_override_redirect(window):
    """Menus and tooltips are override-redirect windows: not windows a visitor could use."""
    info = run_tool("xwininfo", "-id", str(window)) or ""
    return "Override Redirect State: yes" in info


def press_keys(*keys):
    """Sends key combinations ("ctrl+o", "Return") to the window with the keyboard focus."""
    xdotool("key", "--delay", "60", *keys)


def click_at(x, y, button=1):
    # One command: the server takes the move before the click. (No --sync: it waits for
    # ever when the pointer is there already.)
    xdotool("mousemove", str(int(x)), str(int(y)), "click", str(button))


def move_pointer(x, y):
    xdotool("mousemove", str(int(x)), str(int(y)))


# ---- Processes and files ---------------------------------------------------------------


def process_name(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            argv0 = f.read().split(b"\0", 1)[0].decode(errors="replace")
        if argv0:
            return os.path.basename(argv0)
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return None


def child_pids(pid):
    children = set()
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return children
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/children") as f:
                children.update(int(p) for p in f.read().split())
        except OSError:
            pass
    return children


def process_running(pid):
    """Whether `pid` is a process that can still do something (not ended, not a zombie)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except (OSError, IndexError):
        return False


def descendants(pid):
    """Every process below `pid`, as (pid, name) pairs."""
    found = []
    pending = list(child_pids(pid))
    while pending:
        child = pending.pop()
        name = process_name(child)
        if name is None:
            continue
        found.append((child, name))
        pending.extend(child_pids(child))
    return found


def resident_bytes(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def file_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def snapshot(root, skip=()):
    """Every file, link and folder under `root`: relative path -> (type, mode, size, digest).
    Folders in `skip` (relative paths) are left out with what they hold."""
    entries = {}
    skip = {os.path.normpath(s) for s in skip}
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs
                   if os.path.normpath(os.path.join(rel_folder, d)) not in skip]
        for name in dirs + files:
            path = os.path.join(folder, name)
            rel = os.path.normpath(os.path.join(rel_folder, name))
            try:
                st = os.lstat(path)
            except OSError:
                continue
            digest = None
            if stat.S_ISREG(st.st_mode):
                h = hashlib.sha256()
                try:
                    with open(path, "rb") as f:
                        for block in iter(lambda: f.read(1 << 20), b""):
                            h.update(block)
                    digest = h.hexdigest()
                except OSError:
                    digest = "unreadable"
            entries[rel] = (stat.S_IFMT(st.st_mode), stat.S_IMODE(st.st_mode), st.st_size, digest)
    return entries


def snapshot_changes(before, after):
    """Paths added, removed or changed between two snapshots, sorted."""
    return sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))


# ---- The program -----------------------------------------------------------------------


class Kiosk:
    """One run of the program on its own application folder and home folder, both inside
    one temporary folder (`root`)."""

    def __init__(self, accessible=False):
        self._dir = tempfile.TemporaryDirectory(prefix="vz-e2e-")
        self.root = self._dir.name
        self.app = os.path.join(self.root, "app")
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.app)
        os.makedirs(self.home)
        self.accessible = accessible
        # Options the kiosk is started with, after --app-dir. A managed folder that does not
        # exist keeps the machine's own managed settings out of the tests.
        self.options = ["--managed-dir", os.path.join(self.root, "managed")]
        self.process = None
        self.main_window = None
        self.titles = []
        self._log = None
        self._runs = 0

    # -- configuration

    def env(self):
        env = dict(os.environ)
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"))
        if self.accessible:
            env.pop("NO_AT_BRIDGE", None)
        else:
            env["NO_AT_BRIDGE"] = "1"
        return env

    def reg(self, *args):
        return subprocess.run([BINARY, "--app-dir", self.app, "reg", *args], env=self.env(),
                              capture_output=True, timeout=60)

    def reg_add(self, name, value, kind="REG_SZ"):
        result = self.reg("add", TIMER_KEY, "/v", name, "/t", kind, "/d", value, "/f")
        if result.returncode != 0:
            raise RuntimeError(f"reg add {name}: {result.stderr.decode(errors='replace')}")

    @property
    def hive(self):
        return os.path.join(self.app, "hklm.sqlite")

    @property
    def data(self):
        return os.path.join(self.app, "data")

    def stored_settings(self):
        """The bytes of the settings file and of every text file in the data folder."""
        files = {"hklm.sqlite": file_bytes(self.hive)}
        if os.path.isdir(self.data):
            for name in sorted(os.listdir(self.data)):
                if name.endswith(".txt"):
                    files["data/" + name] = file_bytes(os.path.join(self.data, name))
        return files

    # -- running

    def start(self):
        self._runs += 1
        if self._log:
            self._log.close()
        self._log = open(os.path.join(self.root, f"kiosk-{self._runs}.log"), "wb")
        self.main_window = None
        self.titles = []
        self.process = subprocess.Popen([BINARY, "--app-dir", self.app, *self.options],
                                        env=self.env(),
                                        stdin=subprocess.DEVNULL, stdout=self._log,
                                        stderr=subprocess.STDOUT)

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def log_tail(self, lines=20):
        text = file_bytes(os.path.join(self.root, f"kiosk-{self._runs}.log")) or b""
        return "\n".join(text.decode(errors="replace").splitlines()[-lines:])

    def x_windows(self):
        """The visible top-level windows of the program (menus and tooltips left out)."""
        if not self.alive():
            return []
        found = xdotool("search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                        "--name", "")
        if not found:
            return []
        return [int(w) for w in found.split() if not is_override_redirect(int(w))]

    def windows(self):
        """(window id, title) of every visible top-level window of the program."""
        return [(w, window_title(w) or "") for w in self.x_windows()]

    def other_windows(self):
        return [(w, t) for w, t in self.windows() if w != self.main_window]

    def wait_main_window(self, timeout=WINDOW_TIMEOUT):
        """Waits for the window that covers the screen and remembers it."""
        width, height = screen_size()

        def find():
            if not self.alive():
                raise AssertionError(f"the program ended with status {self.process.returncode}"
                                     f":\n{self.log_tail()}")
            for window in self.x_windows():
                geometry = window_geometry(window)
                if geometry and geometry[2] >= width and geometry[3] >= height:
                    return window
            return None

        self.main_window = wait_until(find, timeout)
        if not self.main_window:
            raise AssertionError("the kiosk window did not appear; windows "
                                 f"{self.windows()}\n{self.log_tail()}")
        return self.main_window

    def title(self):
        return window_title(self.main_window) if self.main_window else None

    def record_title(self):
        title = self.title()
        if title is not None and (not self.titles or self.titles[-1] != title):
            self.titles.append(title)
        return title

    def wait_title(self, expected, timeout=TITLE_TIMEOUT):
        """Polls the main window's title until it is `expected` (a title, a set of titles
        or a test of the title); records every title seen."""
        if callable(expected):
            test = expected
        else:
            wanted = {expected} if isinstance(expected, str) else set(expected)
            test = wanted.__contains__

        def reached():
            title = self.record_title()
            return (title is not None and test(title)) or not self.alive()

        return bool(wait_until(reached, timeout)) and self.alive()

    def covers_screen(self):
        """None when the main window still covers the screen in full-screen state, else
        what is wrong."""
        if not self.alive():
            return f"the program ended with status {self.process.returncode}"
        geometry = window_geometry(self.main_window)
        if geometry is None or self.main_window not in self.x_windows():
            return "the kiosk window is gone"
        width, height = screen_size()
        if geometry != (0, 0, width, height):
            return f"the kiosk window is at {geometry}, the screen is {width}x{height}"
        if not window_is_fullscreen(self.main_window):
            return "the kiosk window left the full-screen state"
        return None

    def wait_covers_screen(self, timeout=10.0):
        problem = wait_until(lambda: self.covers_screen() is None, timeout)
        return None if problem else self.covers_screen()

    def foreign_processes(self):
        """Processes started by the program other than the engine's own helpers."""
        if not self.alive():
            return []
        return [(pid, name) for pid, name in descendants(self.process.pid)
                if not name.startswith(ENGINE_HELPERS)]

    def web_processes(self):
        if not self.alive():
            return []
        return [pid for pid, name in descendants(self.process.pid)
                if name.startswith("WebKitWebProcess")]

    def stop(self, sig=signal.SIGTERM, timeout=5.0):
        """Sends `sig`; returns the exit status, or None if the program did not end."""
        if self.process is None or self.process.poll() is not None:
            return self.process.returncode if self.process else None
        self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.alive():
            if self.stop(signal.SIGTERM, timeout=3.0) is None:
                self.process.kill()
                self.process.wait(timeout=10)

    def close(self):
        # The engine's helpers leave when the program does, but not at the same instant:
        # the network process may still write its cache or cookies into the data folder.
        # Once the program is gone they are no longer its children, so they are noted
        # first, and the folder goes only after them.
        helpers = [pid for pid, _ in descendants(self.process.pid)] if self.alive() else []
        self.kill()
        if self._log:
            self._log.close()
            self._log = None
        wait_until(lambda: not any(process_running(pid) for pid in helpers), 15.0)
        for attempt in range(5):
            try:
                self._dir.cleanup()
                return
            except OSError:
                if attempt == 4:
                    raise
                time.sleep(0.5)


# ---- Closing windows ------------------------------------------------------------------


def send_close_request(window):
    """Asks the window to close as a window manager does when its close button or
    Alt+F4 is used: a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW."""
    import ctypes
    import ctypes.util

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

    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                               ctypes.c_long, ctypes.POINTER(XEvent)]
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
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def json_text(value):
    """A JavaScript literal for a Python string."""
    return json.dumps(value)
