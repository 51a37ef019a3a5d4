#!/usr/bin/python3
"""End-to-end tests of the end of a visitor's session and of pages that hang, as a visitor
meets them: a kiosk left alone counts down over the page and then forgets its visitor
(cookies, site storage, downloaded files) and shows its start page; a page that keeps its
web process busy is replaced by the kiosk's home page, and the kiosk still navigates.

The built program runs on a temporary application folder and home, without a window
manager, against a small web server on 127.0.0.1, and is driven through its
accessibility tree as a person would.

Usage: session_test.py PATH-TO-vavivizodure [TEST-NAME ...]
"""

import os
import time
import unittest

import kiosk_visitor
from kiosk_e2e import HOME_TITLE, Kiosk, PageServer, wait_until
from kiosk_visitor import Accessibility, Visitor

START_TITLE = "Start page"
VISIT_TITLE = "Visit page"
AFTER_TITLE = "After page"
NOTICE_START = "Are you still there?"

# A page that tells, in its title, which cookie and storage entry its site still has.
CHECK_PAGE = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>checking</title>"
              "</head><body><h1>check</h1><script>document.title = 'cookie=[' + "
              "document.cookie + '] storage=[' + (localStorage.getItem('visitor') || '') + "
              "']';</script></body></html>")
VISIT_PAGE = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>" + VISIT_TITLE +
              "</title></head><body><h1>visit</h1><script>"
              "localStorage.setItem('visitor', 'here');</script></body></html>")
# Busy for ever once it has shown itself.
HANG_PAGE = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>Hang page</title>"
             "</head><body><h1>hang</h1><script>setTimeout(function () { for (;;) {} }, 500);"
             "</script></body></html>")


class SessionTest(unittest.TestCase):
    def setUp(self):
        self.server = PageServer()
        self.addCleanup(self.server.stop)
        self.server.add_page("/start", START_TITLE)
        self.server.add_page("/after", AFTER_TITLE)
        self.server.add("/visit", VISIT_PAGE, headers=[("Set-Cookie", "visitor=yes; Path=/")])
        self.server.add("/check", CHECK_PAGE)
        self.server.add("/hang", HANG_PAGE)
        self.ax = Accessibility()

    def make_kiosk(self):
        kiosk = Kiosk(accessible=True)
        self.addCleanup(kiosk.close)
        kiosk.reg_add("URL_DEFALT", self.server.url("/start"))
        return kiosk

    def start(self, kiosk):
        kiosk.start()
        kiosk.wait_main_window()
        visitor = Visitor(kiosk, self.ax)
        self.assertTrue(kiosk.wait_title(START_TITLE),
                        f"titles {kiosk.titles}\n{kiosk.log_tail()}")
        return visitor

    def visit(self, visitor, path, title):
        visitor.type_address(self.server.url(path))
        self.assertTrue(visitor.kiosk.wait_title(title),
                        f"{path} did not show {title!r}: titles {visitor.kiosk.titles}, "
                        f"server saw {self.server.seen()}\n{visitor.kiosk.log_tail()}")

    def test_a_kiosk_left_alone_forgets_its_visitor(self):
        kiosk = self.make_kiosk()
        kiosk.reg_add("IDLE_RESET_SECONDS", "5")
        kiosk.reg_add("IDLE_WARNING_SECONDS", "2")
        # The download folder, as the options leave it: a file and a folder of the visitor's.
        downloads = os.path.join(kiosk.home, "Desktop", "DeraDavidar-FileDl")
        os.makedirs(os.path.join(downloads, "unpacked"))
        with open(os.path.join(downloads, "leaflet.pdf"), "wb") as f:
            f.write(b"%PDF-1.4\n")
        with open(os.path.join(downloads, "unpacked", "notes.txt"), "wb") as f:
            f.write(b"notes\n")
        visitor = self.start(kiosk)
        self.visit(visitor, "/visit", VISIT_TITLE)
        self.visit(visitor, "/check", "cookie=[visitor=yes] storage=[here]")

        # Left alone, a notice over the page counts down.
        frame = visitor.main_frame()
        notice = self.ax.find(
            visitor.pid, role="label", within=frame,
            test=lambda node: (node.name or "").startswith(NOTICE_START), timeout=15.0)
        self.assertIsNotNone(notice, f"no countdown notice; titles {kiosk.titles}")
        self.assertRegex(notice.name, r"ends in [12] seconds?\.")
        # Then the start page comes back, in the only tab.
        self.assertTrue(kiosk.wait_title(START_TITLE),
                        f"titles {kiosk.titles}\n{kiosk.log_tail()}")
        self.assertIsNone(kiosk.wait_covers_screen())
        self.assertEqual(kiosk.other_windows(), [])
        # The next visitor's page of the same site finds nothing of the last one.
        self.visit(visitor, "/check", "cookie=[] storage=[]")
        self.assertTrue(os.path.isdir(downloads))
        self.assertEqual(os.listdir(downloads), [])

    def test_a_hanging_page_is_replaced_by_the_home_page(self):
        kiosk = self.make_kiosk()
        visitor = self.start(kiosk)
        self.visit(visitor, "/hang", "Hang page")
        hung_at = time.monotonic()
        # With the default hang time the kiosk home page comes back by itself.
        self.assertTrue(kiosk.wait_title(HOME_TITLE, timeout=60.0),
                        f"titles {kiosk.titles}\n{kiosk.log_tail()}")
        print(f"\nhang replaced after {time.monotonic() - hung_at:.1f} s", flush=True)
        self.assertIsNone(kiosk.wait_covers_screen())
        # The kiosk still navigates.
        self.visit(visitor, "/after", AFTER_TITLE)
        self.assertTrue(kiosk.alive())


if __name__ == "__main__":
    raise SystemExit(kiosk_visitor.main([SessionTest], __doc__))
