#!/usr/bin/python3
"""End-to-end tests of the kiosk's favorites as a visitor meets them: the favorites file a
fresh kiosk starts from (auto-start tab, quick-link button, favorites menu), picking a
favorite, favorites that point where the kiosk must not go, adding the current page
through the menu and finding it again after a restart, and a damaged favorites file that
keeps its lines.

The built program runs on a temporary application folder and home, without a window
manager, against a small web server on 127.0.0.1, and is driven through its
accessibility tree as a person would.

Usage: favorites_test.py PATH-TO-vavivizodure [TEST-NAME ...]
"""

import os
import unittest

import kiosk_visitor
from kiosk_e2e import HOME_TITLE, Kiosk, PageServer, file_bytes, wait_until
from kiosk_visitor import Accessibility, Visitor

START_TITLE = "Start page"
WEATHER_TITLE = "Weather page"
OTHER_TITLE = "Other page"
PIPE_TITLE = "A|B\\C"


def fav_line(depth, caption, image, state, value="", quick=""):
    selected = {0: 1}.get(image, image)
    return "\t" * depth + f"{caption}|{image}|{selected}|{state}|0|{value}|{quick}"


def open_favorites_menu(visitor, *items):
    """Opens the favorites menu and clicks through `items`: categories and folders are
    submenus (role "menu"), favorites plain entries."""
    visitor.press("Favorites", within=visitor.main_frame(), roles=("push button",))
    for item in items:
        visitor.press(item, roles=("menu item", "menu"))


class FavoritesTest(unittest.TestCase):
    def setUp(self):
        self.server = PageServer()
        self.addCleanup(self.server.stop)
        for path, title in (("/start", START_TITLE), ("/weather", WEATHER_TITLE),
                            ("/other", OTHER_TITLE), ("/pipe", PIPE_TITLE),
                            ("/casino/win", "Blocked page")):
            self.server.add_page(path, title)
        self.ax = Accessibility()

    def make_kiosk(self, fav_lines=None, start_path="/start"):
        kiosk = Kiosk(accessible=True)
        self.addCleanup(kiosk.close)
        kiosk.reg_add("URL_DEFALT", self.server.url(start_path))
        os.makedirs(kiosk.data, exist_ok=True)
        with open(os.path.join(kiosk.data, "disallowed.txt"), "wb") as f:
            f.write(b"casino\r\n")
        if fav_lines is not None:
            self.write_favorites(kiosk, fav_lines)
        return kiosk

    @staticmethod
    def write_favorites(kiosk, lines):
        with open(os.path.join(kiosk.data, "Fav.txt"), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("utf-8"))

    @staticmethod
    def favorites_text(kiosk):
        data = file_bytes(os.path.join(kiosk.data, "Fav.txt")) or b""
        return data.decode("utf-8", errors="replace")

    def start(self, kiosk, title):
        kiosk.start()
        kiosk.wait_main_window()
        visitor = Visitor(kiosk, self.ax)
        self.assertTrue(kiosk.wait_title(title),
                        f"expected {title!r}: titles {kiosk.titles}, server saw "
                        f"{self.server.seen()}\n{kiosk.log_tail()}")
        return visitor

    def pick(self, visitor, kiosk, path, title):
        """Picks a favorite from the favorites menu and waits for its page."""
        open_favorites_menu(visitor, *path)
        self.assertTrue(kiosk.wait_title(title),
                        f"picking {path} did not show {title!r}: titles {kiosk.titles}, "
                        f"server saw {self.server.seen()}\n{kiosk.log_tail()}")

    def test_a_fresh_kiosk_starts_from_its_favorites_file(self):
        kiosk = self.make_kiosk([
            fav_line(0, "News", 2, 1),
            fav_line(1, "Local", 0, 1),
            fav_line(2, "Weather", 3, 2, self.server.url("/weather"), "1"),
            fav_line(2, "Other", 3, 1, self.server.url("/other")),
            fav_line(2, "Passwords", 3, 1, "file:///etc/passwd"),
            fav_line(2, "Casino", 3, 1, self.server.url("/casino/win")),
        ])
        # The checked link opens in a tab of its own in place of the start page.
        visitor = self.start(kiosk, WEATHER_TITLE)
        self.assertNotIn("/start", self.server.seen())
        frame = visitor.main_frame()
        # Its button stands on the quick-link band.
        self.assertIsNotNone(
            self.ax.find(visitor.pid, role="push button", name="Weather", within=frame),
            "no quick-link button for the checked link")
        # The menu lists every link; picking one opens it in the current tab.
        self.pick(visitor, kiosk, ["News", "Local", "Other"], OTHER_TITLE)
        self.pick(visitor, kiosk, ["News", "Local", "Weather"], WEATHER_TITLE)
        # The quick-link button opens its favorite too.
        self.pick(visitor, kiosk, ["News", "Local", "Other"], OTHER_TITLE)
        visitor.press("Weather", within=visitor.main_frame())
        self.assertTrue(kiosk.wait_title(WEATHER_TITLE), f"titles {kiosk.titles}")
        # A favorite is no way around the URL rules.
        self.pick(visitor, kiosk, ["News", "Local", "Passwords"], HOME_TITLE)
        self.pick(visitor, kiosk, ["News", "Local", "Weather"], WEATHER_TITLE)
        self.pick(visitor, kiosk, ["News", "Local", "Casino"], HOME_TITLE)
        self.assertNotIn("/casino/win", self.server.seen())

    def test_the_current_page_added_through_the_menu_survives_a_restart(self):
        kiosk = self.make_kiosk([fav_line(0, "Saved", 2, 1)], start_path="/pipe")
        visitor = self.start(kiosk, PIPE_TITLE)
        open_favorites_menu(visitor, "Add to Favorites...")
        dialog = wait_until(lambda: visitor.window_node("Add to Favorites"), 20.0)
        self.assertIsNotNone(dialog, f"no add dialog; windows {kiosk.windows()}")
        # The folder tree offers the one category, selected; Ok adds the page to it.
        visitor.press("Ok", within=dialog)
        self.assertTrue(wait_until(lambda: "/pipe" in self.favorites_text(kiosk), 20.0),
                        f"Fav.txt: {self.favorites_text(kiosk)!r}")
        lines = self.favorites_text(kiosk).split("\r\n")
        link = [line for line in lines if "/pipe" in line][0]
        self.assertTrue(link.startswith("\t"), link)
        fields = link[1:].split("|")
        self.assertEqual(len(fields), 7, link)
        self.assertEqual(fields[5], self.server.url("/pipe"))
        caption = fields[0]
        self.assertNotIn("|", caption)
        self.assertNotIn("\\", caption)

        kiosk.stop()
        kiosk.reg_add("URL_DEFALT", self.server.url("/start"))
        visitor = self.start(kiosk, START_TITLE)
        self.pick(visitor, kiosk, ["Saved", caption], PIPE_TITLE)

    def test_a_malformed_line_costs_no_line_of_the_file(self):
        lines = [
            fav_line(0, "First", 2, 1),
            fav_line(1, "One", 3, 1, self.server.url("/weather")),
            "\tBroken|x|3|1|0|" + self.server.url("/other") + "|",
            fav_line(0, "Second", 2, 1),
            fav_line(1, "Two", 3, 1, self.server.url("/other")),
        ]
        kiosk = self.make_kiosk(lines)
        visitor = self.start(kiosk, START_TITLE)
        # The kiosk reports the damaged line; whoever is at the kiosk closes the report.
        visitor.dismiss_other_windows()
        # A change saves the favorites file.
        open_favorites_menu(visitor, "Add to Favorites...")
        dialog = wait_until(lambda: visitor.window_node("Add to Favorites"), 20.0)
        self.assertIsNotNone(dialog, f"no add dialog; windows {kiosk.windows()}")
        visitor.press("Ok", within=dialog)
        self.assertTrue(wait_until(lambda: "/start" in self.favorites_text(kiosk), 20.0),
                        f"Fav.txt: {self.favorites_text(kiosk)!r}")
        saved = self.favorites_text(kiosk)
        for line in lines[2:]:
            self.assertIn(line, saved)
        self.assertEqual(kiosk.stop(), 0)
        saved = self.favorites_text(kiosk)
        for line in lines[2:]:
            self.assertIn(line, saved)


if __name__ == "__main__":
    raise SystemExit(kiosk_visitor.main([FavoritesTest], __doc__))
