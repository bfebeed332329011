#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The zip of the Windows programs is reproducible: its programs carry no
link time, it carries the licence, every entry has one date, its read-me
describes what it holds in lines a console shows whole, and the zip made twice of the same files, touched
in between, has the same bytes."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unicodedata
import unittest
import zipfile

ZIP = os.environ["ECK_ZIP"]
MAKE_ZIP = os.environ["ECK_MAKE_ZIP"]


def console_columns(line):
    """The columns a line takes in a console with a Japanese font, where
    the characters of ambiguous width (the read-me's box and ellipsis) are
    full-width too."""
    return sum(2 if unicodedata.east_asian_width(c) in "WFA" else 1 for c in line)


def pe_time(data):
    """The TimeDateStamp of a PE file's header."""
    header = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[header:header + 4] == b"PE\0\0"
    return struct.unpack_from("<I", data, header + 8)[0]


class Zip(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="eck-zip-test.")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_the_zip_is_the_same_bytes_when_made_again(self):
        with zipfile.ZipFile(ZIP) as z:
            names = z.namelist()
            top = names[0].split("/")[0]
            self.assertIn(f"{top}/LICENSE.txt", names)
            self.assertIn(b"MIT License", z.read(f"{top}/LICENSE.txt"))
            for exe in ("eck.exe", "eck-lint.exe", "eck-edit.exe"):
                self.assertEqual(pe_time(z.read(f"{top}/{exe}")), 0, exe + " carries its link time")
            self.assertEqual(len({i.date_time for i in z.infolist()}), 1, "entries of more than one date")
            self.assertEqual(names, sorted(names))
            # The read-me names the page only where the zip holds it, and
            # names each program it holds.
            readme = z.read(f"{top}/README.txt").decode("utf-8")
            self.assertEqual("eck.html" in readme, f"{top}/eck.html" in names)
            for exe in ("eck.exe", "eck-lint.exe", "eck-edit.exe"):
                self.assertIn(exe, readme)
            # Read with type or more in a console of 80 columns: a line of
            # 80 already fills the row of a classic console, which then puts
            # its line end on a row of its own.
            wide = [(n, console_columns(line), line) for n, line in enumerate(readme.split("\n"), 1)
                    if console_columns(line) > 79]
            self.assertEqual(wide, [], "read-me lines wider than 79 columns")
            z.extractall(self.dir)
        env = {**os.environ, "SOURCE_DATE_EPOCH": "1766232000"}
        made = []
        for n in range(2):
            out = os.path.join(self.dir, f"again{n}.zip")
            subprocess.run([sys.executable, MAKE_ZIP, os.path.join(self.dir, top), out], check=True, env=env)
            with open(out, "rb") as f:
                made.append(f.read())
            # The files' own times change between the two.
            time.sleep(1.1)
            for root, _, files in os.walk(os.path.join(self.dir, top)):
                for f in files:
                    os.utime(os.path.join(root, f))
        self.assertEqual(made[0], made[1])
        with zipfile.ZipFile(os.path.join(self.dir, "again0.zip")) as z:
            self.assertEqual(z.namelist(), names)
            self.assertEqual({i.date_time for i in z.infolist()}, {time.gmtime(1766232000)[:6]})


if __name__ == "__main__":
    unittest.main(verbosity=2)
