#!/usr/bin/python3
"""Tests of the Debian package: packs the build tree with CPack (as scripts/package does,
without building anything), then checks the package's files and control fields with
dpkg-deb, unpacks it into a scratch root with `dpkg -x` and runs the program from there.

Usage: package_test.py BUILD-DIR
"""

import glob
import gzip
import os
import subprocess
import sys
import tempfile
import unittest

BUILD_DIR = None


def run(*args, **kwargs):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=300, **kwargs)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="vz-package-")
        out = cls._dir.name
        packed = run("cpack", "-G", "DEB", "-B", out, cwd=BUILD_DIR)
        if packed.returncode != 0:
            raise AssertionError(f"cpack failed:\n{packed.stdout}\n{packed.stderr}")
        debs = glob.glob(os.path.join(out, "vavivizodure_*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"expected one package in {out}, found {debs}")
        cls.deb = debs[0]

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def field(self, name):
        result = run("dpkg-deb", "-f", self.deb, name)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.strip()

    def contents(self):
        """path -> (mode string, owner) for every entry of the package."""
        result = run("dpkg-deb", "-c", self.deb)
        self.assertEqual(result.returncode, 0, result.stderr)
        entries = {}
        for line in result.stdout.splitlines():
            parts = line.split(None, 5)
            path = parts[5].split(" -> ")[0]
            entries[os.path.normpath(path.lstrip("."))] = (parts[0], parts[1])
        return entries

    def test_files_are_where_the_system_and_the_program_look_for_them(self):
        entries = self.contents()
        expected = {
            "/usr/bin/vavivizodure": "-rwxr-xr-x",
            "/usr/share/man/man1/vavivizodure.1.gz": "-rw-r--r--",
            "/usr/share/xsessions/vavivizodure.desktop": "-rw-r--r--",
            "/usr/share/vavivizodure/images": "drwxr-xr-x",
            "/var/lib/vavivizodure": "drwxr-xr-x",
            "/etc/vavivizodure/managed": "drwxr-xr-x",
        }
        for path, mode in expected.items():
            with self.subTest(path=path):
                self.assertIn(path, entries)
                self.assertEqual(entries[path], (mode, "root/root"))
        # Nothing of the build tree, the tests or the sources comes along.
        for path in entries:
            with self.subTest(path=path):
                self.assertTrue(path == "/" or path.startswith(("/usr", "/var", "/etc")), path)
                self.assertNotIn("test", path)
                self.assertFalse(path.endswith((".h", ".cpp", ".a", ".o")), path)

    def test_control_fields_declare_what_apt_must_install(self):
        self.assertEqual(self.field("Package"), "vavivizodure")
        self.assertRegex(self.field("Version"), r"^\d+\.\d+\.\d+$")
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(self.field("Architecture"), arch)
        self.assertEqual(self.field("Section"), "web")
        self.assertTrue(self.field("Maintainer"))
        self.assertIn("kiosk", self.field("Description"))
        depends = {d.split("(")[0].strip() for d in self.field("Depends").split(",")}
        for package in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libgtkmm-3.0-1v5",
                        "libsqlite3-0", "libsodium23", "libpoppler-glib8", "libsoup-3.0-0",
                        "libc6", "libstdc++6", "bubblewrap", "xdg-dbus-proxy"):
            with self.subTest(package=package):
                self.assertIn(package, depends)

    def test_unpacked_program_runs_and_its_session_and_manual_are_well_formed(self):
        with tempfile.TemporaryDirectory(prefix="vz-package-root-") as root:
            unpacked = run("dpkg", "-x", self.deb, root)
            self.assertEqual(unpacked.returncode, 0, unpacked.stderr)
            program = os.path.join(root, "usr", "bin", "vavivizodure")
            result = run(program, "--help")
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertIn("--managed-dir DIR", result.stdout)
            self.assertIn("reg import FILE", result.stdout)
            # Its libraries are the system's: nothing is missing.
            ldd = run("ldd", program)
            self.assertNotIn("not found", ldd.stdout)

            with open(os.path.join(root, "usr/share/xsessions/vavivizodure.desktop")) as f:
                lines = f.read().splitlines()
            self.assertEqual(lines[0], "[Desktop Entry]")
            self.assertIn("Type=Application", lines)
            self.assertIn("Exec=/usr/bin/vavivizodure", lines)

            with gzip.open(os.path.join(root, "usr/share/man/man1/vavivizodure.1.gz"), "rt") as f:
                page = f.read()
            self.assertTrue(page.startswith(".TH VAVIVIZODURE 1 "))
            for section in (".SH SYNOPSIS", ".SH THE REG COMMAND", ".SH MANAGED SETTINGS",
                            ".SH FILES"):
                self.assertIn(section, page)


def main():
    global BUILD_DIR
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    BUILD_DIR = os.path.abspath(sys.argv[1])
    runner = unittest.TextTestRunner(verbosity=2)
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(PackageTest)
    return 0 if runner.run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
