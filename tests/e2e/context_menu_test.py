#!/usr/bin/python3
"""End-to-end test of the page's right-click menu as a visitor meets it: a right click on a
link of a page served on 127.0.0.1 opens the kiosk's own menu, and "Copy URL" puts the
link's address on the clipboard, from where the visitor pastes it into the address box.

The built program runs on a temporary application folder and home, without a window
manager, and is driven through its accessibility tree as a person would.

Usage: context_menu_test.py PATH-TO-vavivizodure [TEST-NAME ...]
"""

import unittest

import kiosk_visitor
from kiosk_e2e import Kiosk, PageServer, click_at, press_keys, wait_until
from kiosk_visitor import Accessibility, Visitor

START_TITLE = "Start page"
LINK_TEXT = "Go to the target"


class ContextMenuTest(unittest.TestCase):
    def setUp(self):
        self.server = PageServer()
        self.addCleanup(self.server.stop)
        self.server.add_page(
            "/start", START_TITLE,
            f"<p style='font-size:40px'><a href='/target?x=1'>{LINK_TEXT}</a></p>")
        self.server.add_page("/target", "Target page")
        self.ax = Accessibility()

    def start(self):
        kiosk = Kiosk(accessible=True)
        self.addCleanup(kiosk.close)
        kiosk.reg_add("URL_DEFALT", self.server.url("/start"))
        kiosk.start()
        kiosk.wait_main_window()
        self.assertTrue(kiosk.wait_title(START_TITLE),
                        f"titles {kiosk.titles}, server saw {self.server.seen()}\n"
                        f"{kiosk.log_tail()}")
        return kiosk, Visitor(kiosk, self.ax)

    def test_copy_url_of_a_link_reaches_the_clipboard(self):
        kiosk, visitor = self.start()
        link = self.ax.find(visitor.pid, role="link", name=LINK_TEXT, pages=True, timeout=30.0)
        self.assertIsNotNone(link, f"no link on the page; windows {kiosk.windows()}")
        x, y, w, h = self.ax.extents(link)
        self.assertGreater(w, 0)
        click_at(x + w // 2, y + h // 2, button=3)

        # The kiosk's own menu, with the link's items.
        copy = self.ax.find(visitor.pid, role="menu item", name="Copy URL", timeout=20.0)
        self.assertIsNotNone(copy, f"no kiosk menu at {(x, y, w, h)}; windows {kiosk.windows()}\n{kiosk.log_tail()}")
        for caption in ("Open in New Window", "Open in SandBox"):
            self.assertIsNotNone(
                self.ax.find(visitor.pid, role="menu item", name=caption, timeout=5.0), caption)
        self.assertIsNone(
            self.ax.find(visitor.pid, role="menu item", name="Inspect Element", timeout=0.5))
        self.ax.click(copy)
        self.assertTrue(wait_until(
            lambda: not self.ax.find_all(visitor.pid, role="menu item", name="Copy URL",
                                         showing=True), 10.0), "the menu stays open")
        self.assertEqual(kiosk.title(), START_TITLE, "copying follows no link")

        # Pasted into the address box, the address is the link's.
        frame = visitor.main_frame()
        combo = self.ax.find(visitor.pid, role="combo box", within=frame)
        entry = combo and self.ax.find(visitor.pid, role="text", within=combo)
        self.assertIsNotNone(entry, "no address box")
        self.ax.click(entry)
        self.ax.set_text(entry, "")
        press_keys("ctrl+v")
        expected = self.server.url("/target?x=1")
        self.assertTrue(wait_until(lambda: entry.text == expected, 10.0),
                        f"address box holds {entry.text!r}, expected {expected!r}")


if __name__ == "__main__":
    raise SystemExit(kiosk_visitor.main([ContextMenuTest], __doc__))
