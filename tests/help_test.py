#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The three programs' --help and usage errors read alike on every host:
each line ends in LF alone (the bytes Linux writes, in a pipe or a file as
on a console) and is at most 80 columns wide, a full-width character
counting two; eck's --help names the host's own default editor and what
its window needs, in that host's words.

ECK, ECK_LINT and ECK_EDIT are the programs; ECK_HOST is linux or windows;
on Windows ECK_WINE_RUN runs them (in the prefix WINEPREFIX names).
"""

import os
import subprocess
import sys
import tempfile
import unicodedata
import unittest

HOST = os.environ.get("ECK_HOST", "linux")
PROGRAMS = {"eck": os.environ.get("ECK"), "eck-lint": os.environ.get("ECK_LINT"),
            "eck-edit": os.environ.get("ECK_EDIT")}

# What eck --help says of the editor and the window on each host, and what
# it must not say there.
ECK_HELP = {
    "linux": {"says": ["else vi)", "LANG=C.UTF-8", "a terminal of at least 80 x 24"],
              "not": ["notepad"]},
    "windows": {"says": ["else notepad.exe)", "a console window of at least 80 x 24", "font"],
                "not": ["else vi", "LANG=", "locale"]},
}


def run(program, *args, env=None):
    command = [PROGRAMS[program], *args]
    if HOST == "windows":
        command = [os.environ["ECK_WINE_RUN"], *command]
    return subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=120, env=env)


def columns(line):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


class Help(unittest.TestCase):
    def check_lines(self, what, data):
        self.assertNotIn(b"\r", data, what + ": a line ends in CR LF")
        for n, line in enumerate(data.decode("utf-8").split("\n"), 1):
            self.assertLessEqual(columns(line), 80, "%s, line %d is wider than 80 columns: %s" % (what, n, line))

    def test_help_and_usage_errors_have_lf_lines_of_80_columns_at_most(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                done = run(program, "--help")
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertTrue(done.stdout.startswith(b"Usage: " + program.encode()), done.stdout[:80])
                self.check_lines(program + " --help", done.stdout)
                wrong = run(program, "--no-such-option")
                self.assertEqual(wrong.returncode, 2, wrong.stderr)
                self.assertIn(b"--help", wrong.stderr)
                self.check_lines(program + " --no-such-option", wrong.stderr)
                # A short option is named by its letter, not by the program's
                # own path, which the parser's last word was.
                short = run(program, "-x.eds")
                self.assertEqual(short.returncode, 2, short.stderr)
                named = short.stderr.split(b"\n")[0].partition(b"unknown option")[2]
                self.assertIn(b"-x", named, short.stderr)
                self.assertNotIn(program.encode(), named, short.stderr)

    @unittest.skipIf(HOST == "windows", "the Windows programs speak English only")
    def test_japanese_help_keeps_to_80_columns(self):
        with tempfile.TemporaryDirectory() as locales:
            subprocess.run(["localedef", "--no-warnings=ascii", "-i", "ja_JP", "-f", "UTF-8",
                            os.path.join(locales, "ja_JP.UTF-8")], capture_output=True)
            if not os.path.isfile(os.path.join(locales, "ja_JP.UTF-8", "LC_CTYPE")):
                self.skipTest("localedef made no ja_JP.UTF-8 locale (Debian package locales)")
            env = {k: v for k, v in os.environ.items() if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE"))}
            env.update(LANG="ja_JP.UTF-8", LOCPATH=locales)
            for program in PROGRAMS:
                with self.subTest(program=program):
                    done = run(program, "--help", env=env)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.check_lines(program + " --help in Japanese", done.stdout)
            # Japanese indeed, where a catalog has the help.
            self.assertIn("使い方", run("eck-lint", "--help", env=env).stdout.decode("utf-8"))

    def test_eck_help_speaks_of_this_host(self):
        text = run("eck", "--help").stdout.decode("utf-8")
        # The sentences run on across lines.
        flowing = " ".join(text.split())
        for said in ECK_HELP[HOST]["says"]:
            self.assertIn(said, flowing)
        for unsaid in ECK_HELP[HOST]["not"]:
            self.assertNotIn(unsaid, flowing)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
