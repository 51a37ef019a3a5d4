#!/usr/bin/python3
"""End-to-end tests of `vavivizodure reg ...`: the built program on a fresh application
folder per test, checked through its exit status, its output and the files it writes.

Usage: reg_command_test.py PATH-TO-vavivizodure
"""

import os
import random
import subprocess
import sys
import tempfile
import unittest

BINARY = None

TIMER_KEY = r"HKLM\Software\Kestralwick\KestralwickTimer"
TIMER_FULL = r"HKEY_LOCAL_MACHINE\Software\Kestralwick\KestralwickTimer"
SUCCESS = "The operation completed successfully.\n"

# A hand-written file, as an administrator might bring it: UTF-8, LF line ends, REG_SZ
# values whose bytes the program's settings never write (no NUL, two NULs, an embedded
# NUL, Windows-1252, a line break), an odd-sized DWORD, and names that need escaping.
ODD_VALUES_REG = (
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "; values other tools leave behind\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer\\Odd]\n"
    '"NoNul"=hex(1):61,62\n'
    '"TwoNuls"=hex(1):61,62,00,00\n'
    '"Embedded"=hex(1):61,00,62,00\n'
    '"Cp1252"=hex(1):63,61,66,e9,00\n'
    '"CrLf"=hex(1):61,0d,0a,62,00\n'
    '"Empty"=hex(1):\n'
    '"ShortDword"=hex(4):01,02\n'
    '"Wide"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n'
    "  16,17,18,19,1a,1b,1c,1d,1e,1f,20,21,22,23,24,25,26,27,28,29,2a,2b,2c,2d,2e\n"
    '"say \\"hi\\" C:\\\\dir"="quoted \\"text\\" and \\\\ backslash"\n'
    '@="the default"\n'
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer\\Odd\\Empty key]\n"
)


class RegCommandTest(unittest.TestCase):
    def setUp(self):
        self._dirs = []
        self.app = self.new_app_dir()

    def tearDown(self):
        for d in self._dirs:
            d.cleanup()

    def new_app_dir(self):
        d = tempfile.TemporaryDirectory(prefix="vz-e2e-reg-")
        self._dirs.append(d)
        return d.name

    def reg(self, *args, app=None, stdin="", registry=None):
        """Runs `vavivizodure --app-dir APP [--registry FILE] reg ARGS`; returns the
        completed process with text output (bytes kept as they are, UTF-8)."""
        cmd = [BINARY, "--app-dir", app or self.app]
        if registry:
            cmd += ["--registry", registry]
        cmd += ["reg", *args]
        return subprocess.run(cmd, input=stdin.encode(), capture_output=True, timeout=60)

    def ok(self, *args, app=None, stdin=""):
        result = self.reg(*args, app=app, stdin=stdin)
        self.assertEqual(
            result.returncode, 0, f"reg {' '.join(args)}: {result.stderr.decode(errors='replace')}"
        )
        self.assertEqual(result.stderr, b"")
        return result.stdout.decode()

    def test_add_then_query_shows_the_value_like_reg_exe(self):
        out = self.ok(
            "add", TIMER_KEY, "/v", "URL_DEFALT", "/t", "REG_SZ", "/d",
            "http://127.0.0.1:8080/", "/f",
        )
        self.assertEqual(out, SUCCESS)
        self.assertTrue(os.path.isfile(os.path.join(self.app, "hklm.sqlite")))
        self.assertEqual(
            self.ok("query", TIMER_KEY),
            "\nHKEY_LOCAL_MACHINE\\Software\\Kestralwick\\KestralwickTimer\n"
            "    URL_DEFALT    REG_SZ    http://127.0.0.1:8080/\n\n",
        )

        self.assertEqual(
            self.ok("add", TIMER_KEY, "/v", "FLAGS", "/t", "REG_DWORD", "/d", "0x3ffffff", "/f"),
            SUCCESS,
        )
        self.assertEqual(
            self.ok("query", TIMER_KEY.lower(), "/v", "flags"),
            f"\n{TIMER_FULL}\n    FLAGS    REG_DWORD    0x3ffffff\n\n",
        )

    def test_existing_value_is_only_replaced_after_yes(self):
        self.ok("add", TIMER_KEY, "/v", "PASSWORD", "/d", "old", "/f")
        prompt = "Value PASSWORD exists, overwrite(Yes/No)? "
        self.assertEqual(
            self.ok("add", TIMER_KEY, "/v", "PASSWORD", "/d", "new", stdin="n\n"),
            prompt + "The operation was canceled by the user.\n",
        )
        self.assertIn("REG_SZ    old\n", self.ok("query", TIMER_KEY, "/v", "PASSWORD"))
        self.assertEqual(
            self.ok("add", TIMER_KEY, "/v", "PASSWORD", "/d", "new", stdin="y\n"),
            prompt + SUCCESS,
        )
        self.assertIn("REG_SZ    new\n", self.ok("query", TIMER_KEY, "/v", "PASSWORD"))

    def test_export_then_import_into_a_fresh_folder_gives_the_same_registry(self):
        self.ok("add", TIMER_KEY, "/v", "URL_DEFALT", "/d", "http://127.0.0.1:8080/", "/f")
        self.ok("add", TIMER_KEY, "/v", "FLAGS", "/t", "REG_DWORD", "/d", "4294967295", "/f")
        self.ok("add", TIMER_KEY, "/v", "Bytes", "/t", "REG_BINARY", "/d", "00ff10", "/f")
        hand_written = os.path.join(self.app, "odd.reg")
        with open(hand_written, "w", encoding="utf-8", newline="") as f:
            f.write(ODD_VALUES_REG)
        self.assertEqual(self.ok("import", hand_written), SUCCESS)

        first = os.path.join(self.app, "first.reg")
        self.assertEqual(self.ok("export", first), SUCCESS)
        with open(first, "rb") as f:
            exported = f.read()
        self.assertTrue(exported.startswith(b"\xff\xfe"))
        text = exported[2:].decode("utf-16-le")
        self.assertTrue(text.startswith("Windows Registry Editor Version 5.00\r\n\r\n"))
        self.assertNotIn("\n", text.replace("\r\n", ""))
        # The odd strings stay raw bytes; the clean ones are readable.
        self.assertIn('"NoNul"=hex(1):61,62\r\n', text)
        self.assertIn('"Cp1252"=hex(1):63,61,66,e9,00\r\n', text)
        self.assertIn('"URL_DEFALT"="http://127.0.0.1:8080/"\r\n', text)
        self.assertIn('"FLAGS"=dword:ffffffff\r\n', text)

        second_app = self.new_app_dir()
        self.assertEqual(self.ok("import", first, app=second_app), SUCCESS)
        all_keys = ("query", "HKLM", "/s")
        self.assertEqual(self.ok(*all_keys, app=second_app), self.ok(*all_keys))
        self.assertEqual(self.ok("query", TIMER_KEY, app=second_app), self.ok("query", TIMER_KEY))
        second = os.path.join(second_app, "second.reg")
        self.ok("export", second, app=second_app)
        with open(second, "rb") as f:
            self.assertEqual(f.read(), exported)

        odd = self.ok("query", TIMER_KEY + "\\Odd", app=second_app)
        self.assertEqual(
            odd,
            f"\n{TIMER_FULL}\\Odd\n"
            "    NoNul    REG_SZ    ab\n"
            "    TwoNuls    REG_SZ    ab\n"
            "    Embedded    REG_SZ    a\n"
            "    Cp1252    REG_SZ    caf\u00e9\n"
            "    CrLf    REG_SZ    a\r\nb\n"
            "    Empty    REG_SZ    \n"
            "    ShortDword    REG_DWORD    0102\n"
            "    Wide    REG_BINARY    " + "".join(f"{i:02X}" for i in range(47)) + "\n"
            '    say "hi" C:\\dir    REG_SZ    quoted "text" and \\ backslash\n'
            "    (Default)    REG_SZ    the default\n"
            "\n"
            f"{TIMER_FULL}\\Odd\\Empty key\n\n",
        )

    def test_errors_exit_1_with_one_line_on_stderr(self):
        self.ok("add", TIMER_KEY, "/f")
        cases = [
            (("query", r"HKCU\Software\Kestralwick"), "ERROR: Invalid key name."),
            (
                ("query", TIMER_KEY, "/v", "MISSING"),
                "ERROR: The system was unable to find the specified registry key or value.",
            ),
            (
                ("delete", TIMER_KEY + r"\Nowhere", "/f"),
                "ERROR: The system was unable to find the specified registry key or value.",
            ),
            (("launch", TIMER_KEY), 'ERROR: Invalid syntax. Type "vavivizodure reg /?" for usage.'),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                result = self.reg(*args)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr.decode(), message + "\n")

        bad = os.path.join(self.app, "bad.reg")
        with open(bad, "w", encoding="utf-8") as f:
            f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\X]\n")
        result = self.reg("import", bad)
        self.assertEqual(result.returncode, 1)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1)
        self.assertIn("Line 3", lines[0])

    def test_registry_option_names_the_hive_file(self):
        other = os.path.join(self.app, "other.sqlite")
        result = self.reg("add", TIMER_KEY, "/v", "X", "/d", "1", "/f", registry=other)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.isfile(other))
        self.assertFalse(os.path.exists(os.path.join(self.app, "hklm.sqlite")))
        self.assertEqual(self.reg("query", TIMER_KEY).returncode, 1)
        self.assertEqual(self.reg("query", TIMER_KEY, registry=other).returncode, 0)

    def test_import_of_a_key_nested_too_deep_changes_nothing(self):
        self.ok("add", TIMER_KEY, "/v", "URL_DEFALT", "/d", "http://127.0.0.1:8080/", "/f")
        hive = os.path.join(self.app, "hklm.sqlite")
        with open(hive, "rb") as f:
            before = f.read()
        deep = os.path.join(self.app, "deep.reg")
        with open(deep, "w", encoding="utf-8", newline="") as f:
            f.write(
                "Windows Registry Editor Version 5.00\r\n\r\n"
                "[HKEY_LOCAL_MACHINE\\Software\\Before]\r\n"
                '"A"="1"\r\n'
                "[HKEY_LOCAL_MACHINE" + "\\k" * 20000 + "]\r\n"
                '"B"="2"\r\n'
            )
        result = self.reg("import", deep)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(
            result.stderr.decode(),
            "ERROR: Line 5: the key is nested deeper than 512 levels. Nothing was imported.\n",
        )
        with open(hive, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(self.reg("query", r"HKLM\Software\Before").returncode, 1)

    def test_a_damaged_hive_is_read_from_its_last_good_copy_and_never_written(self):
        self.ok("add", TIMER_KEY, "/v", "PASSWORD", "/d", "secret6", "/f")
        self.ok("add", TIMER_KEY, "/v", "URL_DEFALT", "/d", "http://127.0.0.1:8080/", "/f")
        hive = os.path.join(self.app, "hklm.sqlite")
        copy = hive + ".lastgood"
        junk = random.Random(7).randbytes(os.path.getsize(hive))
        with open(hive, "wb") as f:
            f.write(junk)
        with open(copy, "rb") as f:
            copy_bytes = f.read()

        query = self.reg("query", TIMER_KEY, "/v", "URL_DEFALT")
        self.assertEqual(query.returncode, 0, query.stderr)
        self.assertEqual(
            query.stdout.decode(), f"\n{TIMER_FULL}\n    URL_DEFALT    REG_SZ    http://127.0.0.1:8080/\n\n"
        )
        warning = query.stderr.decode().splitlines()
        self.assertEqual(len(warning), 1)
        self.assertTrue(warning[0].startswith(f"WARNING: The settings file {hive} cannot be read"))
        self.assertIn(copy, warning[0])

        added = self.reg("add", TIMER_KEY, "/v", "URL_DEFALT", "/d", "http://elsewhere/", "/f")
        self.assertEqual(added.returncode, 1)
        self.assertEqual(added.stdout, b"")
        error = added.stderr.decode().splitlines()
        self.assertEqual(len(error), 1)
        self.assertTrue(error[0].startswith(f"ERROR: The settings file {hive} cannot be read"))

        with open(hive, "rb") as f:
            self.assertEqual(f.read(), junk)
        with open(copy, "rb") as f:
            self.assertEqual(f.read(), copy_bytes)
        self.assertEqual(sorted(os.listdir(self.app)), ["hklm.sqlite", "hklm.sqlite.lastgood"])


def main():
    global BINARY
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    BINARY = os.path.abspath(sys.argv[1])
    runner = unittest.TextTestRunner(verbosity=2)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(RegCommandTest)
    return 0 if runner.run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
