#!/usr/bin/python3
"""End-to-end test of managed settings: .reg files in the managed folder (--managed-dir)
are applied at every start of the kiosk, before it reads its settings, so they win over
values changed locally with `reg add`; a broken file is reported and skipped, and the kiosk
starts all the same. Checked through the main window's title, the requests the loopback
server saw, the kiosk's log and `reg query`.

Needs an X display without a window manager (Xvfb) in DISPLAY, GDK_BACKEND=x11, and
xdotool and xprop on the PATH.

Usage: managed_settings_test.py PATH-TO-vavivizodure
"""

import os
import sys
import unittest

import kiosk_e2e as base
from kiosk_e2e import TIMER_KEY, Kiosk, PageServer

MANAGED_TITLE = "Managed start page"
LOCAL_TITLE = "Local start page"


def reg_file(lines):
    """A regedit file as an administrator's tool writes it: UTF-16LE with a byte order mark
    and CR LF line ends."""
    text = "Windows Registry Editor Version 5.00\r\n\r\n" + "".join(l + "\r\n" for l in lines)
    return b"\xff\xfe" + text.encode("utf-16-le")


class ManagedSettingsTest(unittest.TestCase):
    def setUp(self):
        self.server = PageServer()
        self.addCleanup(self.server.stop)
        self.server.add_page("/managed", MANAGED_TITLE)
        self.server.add_page("/local", LOCAL_TITLE)
        self.server.add_page("/broken", "Broken file's page")
        self.kiosk = Kiosk()
        self.addCleanup(self.kiosk.close)
        self.managed = os.path.join(self.kiosk.root, "managed")
        os.mkdir(self.managed)
        # The kiosk refuses a folder or file that its group or others may write to, so the
        # test does not leave the modes to the umask.
        os.chmod(self.managed, 0o755)
        self.kiosk.options = ["--managed-dir", self.managed]

    def write_managed(self, name, data):
        path = os.path.join(self.managed, name)
        with open(path, "wb") as f:
            f.write(data)
        os.chmod(path, 0o644)

    def start_page(self):
        result = self.kiosk.reg("query", TIMER_KEY, "/v", "URL_DEFALT")
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode().split("REG_SZ")[1].strip()

    def start_and_expect(self, title):
        self.kiosk.start()
        self.kiosk.wait_main_window()
        self.assertTrue(
            self.kiosk.wait_title(title),
            f"titles seen {self.kiosk.titles}, server saw {self.server.seen()}\n"
            f"{self.kiosk.log_tail()}",
        )

    def test_managed_start_page_wins_over_local_changes_at_every_start(self):
        key = "[HKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer]"
        # Applied first, and refused whole: its good first lines do not land either.
        self.write_managed("10-broken.reg", reg_file([
            key, f'"URL_DEFALT"="{self.server.url("/broken")}"', '"URL_BLOCK"=dword:xyz']))
        self.write_managed("50-start.reg", reg_file([
            key, f'"URL_DEFALT"="{self.server.url("/managed")}"']))
        self.write_managed("notes.txt", reg_file([
            key, f'"URL_DEFALT"="{self.server.url("/broken")}"']))
        self.kiosk.reg_add("URL_DEFALT", self.server.url("/local"))

        self.start_and_expect(MANAGED_TITLE)
        self.assertEqual(self.kiosk.stop(), 0)
        self.assertFalse(self.server.requested("/local"))
        self.assertFalse(self.server.requested("/broken"))
        log = self.kiosk.log_tail(200)
        broken = os.path.join(self.managed, "10-broken.reg")
        self.assertIn(f"vavivizodure: managed settings file {broken} skipped: Line 5: the value "
                      "data is not valid. Nothing was imported.", log)
        self.assertIn(f"managed settings file {os.path.join(self.managed, '50-start.reg')} "
                      "applied.", log)
        self.assertNotIn("notes.txt", log)

        # The reg command shows and changes the hive as it is; it applies no managed file.
        self.assertEqual(self.start_page(), self.server.url("/managed"))
        self.kiosk.reg_add("URL_DEFALT", self.server.url("/local"))
        self.assertEqual(self.start_page(), self.server.url("/local"))

        # The next start applies the managed files again, before the start page is read.
        self.start_and_expect(MANAGED_TITLE)
        self.assertFalse(self.server.requested("/local"))
        self.assertEqual(self.start_page(), self.server.url("/managed"))


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    base.BINARY = os.path.abspath(sys.argv[1])
    runner = unittest.TextTestRunner(verbosity=2)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(ManagedSettingsTest)
    return 0 if runner.run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
