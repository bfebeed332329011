#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The built eck-lint against links between log names and data files, a
file-size limit and a full disk: no data file ever changes, a log that
cannot be written leaves the old one whole, and the other files are still
checked."""

import hashlib
import os
import resource
import subprocess
import unittest

from lint_cli_test import ECK_LINT, EMPTY_QUESTION, GOOD, LintTest, run


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Links(LintTest):
    def test_the_log_never_leads_into_a_data_file(self):
        # The log name a hard link to the data file, the data file a symbolic
        # link to the log name, the log name a hard link to another data file.
        for layout in ("hard", "symbolic", "other"):
            with self.subTest(layout=layout):
                d = os.path.join(self.dir, layout)
                os.mkdir(d)
                x, log, y = (os.path.join(d, n) for n in ("x.eds", "x.log", "y.eds"))
                if layout == "hard":
                    self.put(f"{layout}/x.eds", EMPTY_QUESTION)
                    os.link(x, log)
                elif layout == "symbolic":
                    self.put(f"{layout}/x.log", EMPTY_QUESTION)
                    os.symlink("x.log", x)
                else:
                    self.put(f"{layout}/x.eds", EMPTY_QUESTION)
                    self.put(f"{layout}/y.eds", GOOD)
                    os.link(y, log)
                data = [x, y] if layout == "other" else [x]
                before = [sha256(p) for p in data]
                r = run(["x.eds"], d)
                self.assertEqual(r.returncode, 1)
                self.assertEqual([sha256(p) for p in data], before)
                err = r.stderr.decode()
                if layout == "other":
                    self.assertNotEqual(os.stat(log).st_ino, os.stat(y).st_ino)
                    with open(log, "rb") as f:
                        self.assertEqual(f.read(), "6 行　設問行が空行です\r\n".encode("cp932"))
                    self.assertEqual(err, "")
                else:
                    self.assertIn("x.eds: no log written: its name is the data file's own", err)


def limited(size):
    def limit():
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, resource.RLIM_INFINITY))
    return limit


class LogsThatCannotBeWritten(LintTest):
    def setUp(self):
        super().setUp()
        self.names = ("a", "b", "c")

    def prepare(self, d):
        for n in self.names:
            with open(os.path.join(d, n + ".eds"), "wb") as f:
                f.write(EMPTY_QUESTION)
            with open(os.path.join(d, n + ".log"), "wb") as f:
                f.write(b"old\r\n")

    def assert_every_file_checked_and_old_logs_kept(self, r, d, reason):
        self.assertEqual(r.returncode, 2)
        out, err = r.stdout.decode(), r.stderr.decode()
        for n in self.names:
            self.assertIn(f"{n}.eds: 1 error, checked up to line 10", out)
            self.assertIn(f"eck-lint: {n}.eds: Cannot open ErrorRecord.", err)
            self.assertIn(f"eck-lint: {n}.eds: {n}.log: {reason}", err)
            with open(os.path.join(d, n + ".log"), "rb") as f:
                self.assertEqual(f.read(), b"old\r\n")

    def test_file_size_limit_with_one_worker_and_more(self):
        self.prepare(self.dir)
        before = sorted(os.listdir(self.dir))
        for jobs in ("-j1", "-j3"):
            with self.subTest(jobs=jobs):
                r = subprocess.run([ECK_LINT, jobs, "."], cwd=self.dir,
                                   capture_output=True, preexec_fn=limited(10),
                                   env=dict(os.environ, LC_ALL="C.UTF-8"))
                self.assert_every_file_checked_and_old_logs_kept(r, self.dir, "File too large")
                self.assertEqual(sorted(os.listdir(self.dir)), before)

    @unittest.skipUnless(os.geteuid() == 0, "mounting a small file system needs the superuser")
    def test_full_disk(self):
        d = os.path.join(self.dir, "full")
        os.mkdir(d)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", d]).returncode != 0:
            self.skipTest("no small file system can be mounted")
        self.addCleanup(subprocess.run, ["umount", "-l", d])
        self.prepare(d)
        fd = os.open(os.path.join(d, "filler"), os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(fd, b"\0" * 4096) > 0:
                pass
        except OSError:
            pass
        os.close(fd)
        before = sorted(os.listdir(d))
        r = run(["-j1", "."], d)
        self.assert_every_file_checked_and_old_logs_kept(r, d, "No space left on device")
        self.assertEqual(sorted(os.listdir(d)), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
