#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The built eck-lint against links between log names and data files, a
file-size limit and a full disk: no data file ever changes, a log that
cannot be written leaves the old one whole, and the other files are still
checked."""

import glob
import hashlib
import os
import pwd
import resource
import shutil
import signal
import subprocess
import time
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


def snapshot(top):
    """Every entry under top, hidden ones too: the sha256 of each file, the
    target of each symbolic link."""
    out = {}
    for root, dirs, files in os.walk(top):
        for n in dirs + files:
            p = os.path.join(root, n)
            rel = os.path.relpath(p, top)
            if os.path.islink(p):
                out[rel] = "-> " + os.readlink(p)
            elif os.path.isfile(p):
                out[rel] = sha256(p)
    return out


def as_nobody():
    """runuser for a user who owns nothing here, when the test runs as the
    superuser and the machine has one."""
    if os.geteuid() != 0 or not shutil.which("runuser"):
        return None
    try:
        pwd.getpwnam("nobody")
    except KeyError:
        return None
    # A checkout under a directory only its owner may enter (mktemp -d)
    # holds programs that user cannot run.
    if subprocess.run(["runuser", "-u", "nobody", "--", "test", "-x", ECK_LINT]).returncode != 0:
        return None
    return ["runuser", "-u", "nobody", "--"]


class NothingWrittenOverAFileToKeep(LintTest):
    """Refusals made before anything is written: every file keeps its bytes
    and no file comes or goes."""

    def layout(self):
        self.put("lg/unit.eds", EMPTY_QUESTION)
        self.put("lg/unit.log", EMPTY_QUESTION)  # a data file of its own
        self.put("lg/other.eds", EMPTY_QUESTION)
        self.put("a.eds", EMPTY_QUESTION)
        self.put("b.eds", GOOD)
        self.put("C.EDS", GOOD)
        self.put("x.txt", EMPTY_QUESTION)
        os.link(os.path.join(self.dir, "lg", "other.eds"), os.path.join(self.dir, "lg", "other.log"))
        self.put("hl/x.eds", EMPTY_QUESTION)
        self.put("hl/y.eds", GOOD)
        os.link(os.path.join(self.dir, "hl", "y.eds"), os.path.join(self.dir, "hl", "x.log"))
        os.symlink("b.eds", os.path.join(self.dir, "link.txt"))

    def assert_refused(self, args, stdin, message):
        before = snapshot(self.dir)
        inp = open(os.path.join(self.dir, stdin), "rb") if stdin else subprocess.DEVNULL
        try:
            r = subprocess.run([ECK_LINT, *args], cwd=self.dir, stdin=inp, capture_output=True,
                               env=dict(os.environ, LC_ALL="C.UTF-8"))
        finally:
            if stdin:
                inp.close()
        self.assertEqual((r.returncode, r.stdout), (2, b""), r.stderr)
        self.assertIn(message, r.stderr.decode())
        self.assertEqual(snapshot(self.dir), before)

    def test_a_log_over_another_target_or_standard_input_is_refused(self):
        self.layout()
        other = ", and the log of {} would be written over it; nothing was checked"
        cases = [
            (["-q", "lg/unit.eds", "lg/unit.log"], None,
             "eck-lint: lg/unit.log: is a data file to check" + other.format("lg/unit.eds")),
            (["lg/unit.log", "-j4", "lg/unit.eds"], None,
             "eck-lint: lg/unit.log: is a data file to check" + other.format("lg/unit.eds")),
            # The log name a hard link to another target.
            (["a.eds", "hl"], None, "eck-lint: hl/x.log: is a data file to check" + other.format("hl/x.eds")),
            (["lg/unit.eds", "-"], "lg/unit.log",
             "eck-lint: lg/unit.log: is the data file read on standard input" + other.format("lg/unit.eds")),
        ]
        for args, stdin, message in cases:
            with self.subTest(args=args, stdin=stdin):
                self.assert_refused(args, stdin, message)
        # A log name that is the data file itself is the check's own refusal;
        # the other files are checked.
        r = run(["--format=json", "lg/other.eds", "a.eds"], self.dir)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"lg/other.eds: no log written: its name is the data file's own", r.stderr)
        # Without logs nothing is in the way.
        before = snapshot(self.dir)
        r = run(["--no-log", "lg/unit.eds", "lg/unit.log"], self.dir)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertEqual(snapshot(self.dir), before)

    def test_a_report_over_a_data_file_is_refused(self):
        self.layout()
        kept = "; the report is not written over it"
        cases = [
            (["--no-log", "-o", "a.eds", "-"], "a.eds", "a.eds: is the data file read on standard input"),
            (["--no-log", "-o", "x.txt", "-"], "x.txt", "x.txt: is the data file read on standard input"),
            (["-o", "b.eds", "a.eds"], None, "b.eds: is a data file"),
            (["-o", "C.EDS", "a.eds"], None, "C.EDS: is a data file"),
            (["-o", "link.txt", "a.eds"], None, "link.txt: is a data file"),
            (["-o", "a.eds", "."], None, "a.eds: is a data file to check"),
        ]
        for args, stdin, message in cases:
            with self.subTest(args=args, stdin=stdin):
                self.assert_refused(args, stdin, "eck-lint: " + message + kept)
        # A new file, or one that is no data file, takes the report.
        for name in ("new.eds", "x.txt"):
            r = run(["--no-log", "-o", name, "a.eds"], self.dir)
            self.assertEqual(r.returncode, 1, r.stderr)
            with open(os.path.join(self.dir, name), "rb") as f:
                self.assertIn(b"a.eds:6:", f.read())

    def test_a_log_never_goes_into_the_report(self):
        # As a user who can make no file in the directory the log could only
        # be written in place, into the open report; as one who can, it would
        # take the report's place. Either way the report stays whole and the
        # log not written fails the run. The report on the standard output,
        # redirected to that file, is kept alike.
        self.put("d/a.eds", EMPTY_QUESTION)
        self.put("d/b.eds", EMPTY_QUESTION)
        d = os.path.join(self.dir, "d")
        expected = run(["--no-log", "-j1", "a.eds", "b.eds"], d).stdout
        users = [[]] + ([as_nobody()] if as_nobody() else [])
        for user in users:
            for shape in ("-o", "stdout"):
                with self.subTest(user=user, shape=shape):
                    os.chmod(d, 0o755)
                    for n in ("a.log", "b.log"):
                        if os.path.exists(os.path.join(d, n)):
                            os.remove(os.path.join(d, n))
                    report = os.path.join(d, "a.log")
                    with open(report, "wb"):
                        pass
                    if user:
                        os.chmod(self.dir, 0o711)
                        os.chown(report, pwd.getpwnam("nobody").pw_uid, -1)
                        os.chmod(d, 0o555)
                    data = {n: sha256(os.path.join(d, n)) for n in ("a.eds", "b.eds")}
                    if shape == "-o":
                        r = subprocess.run([*user, ECK_LINT, "-j2", "-o", "a.log", "a.eds", "b.eds"], cwd=d,
                                           capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
                        self.assertEqual(r.stdout, b"")
                    else:
                        with open(report, "wb") as out:
                            r = subprocess.run([*user, ECK_LINT, "-j2", "a.eds", "b.eds"], cwd=d, stdout=out,
                                               stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C.UTF-8"))
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertIn(b"eck-lint: a.eds: no log written: its name is the report's", r.stderr)
                    with open(report, "rb") as f:
                        self.assertEqual(f.read(), expected)
                    self.assertEqual({n: sha256(os.path.join(d, n)) for n in data}, data)
                    # The other file's log is written as ever, where it can be.
                    self.assertEqual(os.path.exists(os.path.join(d, "b.log")), not user)
        os.chmod(d, 0o755)


def default_signals():
    """The ending signals as a fresh shell leaves them, whatever runs the
    tests: a signal the program inherits as ignored stays ignored."""
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, signal.SIG_DFL)


class StandardInput(LintTest):
    """Its copy lies in a private directory under TMPDIR while it is checked;
    nothing of it is left behind, however the run ends."""

    MAX = 16 * 1024 * 1024

    def setUp(self):
        super().setUp()
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)
        self.env = dict(os.environ, LC_ALL="C.UTF-8", TMPDIR=self.tmp)

    def test_a_size_bound_past_any_data_file(self):
        big = "eck-lint: <stdin>: standard input holds more than 16 MiB, more than any data file; not checked\n"
        cases = [
            (EMPTY_QUESTION, 1, ""),
            # The bound itself is checked: a file of one overlong line.
            (b"x" * self.MAX, 1, ""),
            (b"x" * (self.MAX + 1), 2, big),
        ]
        for data, status, err in cases:
            with self.subTest(size=len(data)):
                r = subprocess.run([ECK_LINT, "--no-log", "-"], input=data, cwd=self.dir, capture_output=True,
                                   env=self.env)
                self.assertEqual((r.returncode, r.stderr.decode()), (status, err))
                self.assertEqual(os.listdir(self.tmp), [])
        # An endless stream is read no further than the bound.
        with open("/dev/zero", "rb") as zero:
            r = subprocess.run([ECK_LINT, "--no-log", "-"], stdin=zero, cwd=self.dir, capture_output=True,
                               env=self.env, timeout=120)
        self.assertEqual((r.returncode, r.stderr.decode()), (2, big))
        self.assertEqual(os.listdir(self.tmp), [])

    def test_an_ending_signal_leaves_no_copy(self):
        # Standard input is held in memory while it is read: no copy of it
        # is ever made in the temporary directory, and an ending signal
        # ends the run as it comes.
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig=sig.name):
                shutil.rmtree(self.tmp)
                os.mkdir(self.tmp)
                p = subprocess.Popen([ECK_LINT, "--no-log", "-"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, cwd=self.dir, env=self.env,
                                     preexec_fn=default_signals)
                try:
                    # Some of the file is read; the rest never comes.
                    p.stdin.write(b"x" * 100000)
                    p.stdin.flush()
                    time.sleep(0.2)
                    self.assertIsNone(p.poll(), "the run waits for the rest")
                    self.assertEqual(os.listdir(self.tmp), [])
                    p.send_signal(sig)
                    self.assertEqual(p.wait(timeout=60), -sig)
                finally:
                    p.kill()
                    p.wait()
                    p.stdin.close()
                self.assertEqual(os.listdir(self.tmp), [])


class EndingSignalsDuringARun(LintTest):
    """INT or TERM while eight workers write logs over thousands of files:
    each log is the old one or the whole new one, and no temporary file is
    left in a data directory."""

    LOG = "6 行　設問行が空行です\r\n".encode("cp932")

    @staticmethod
    def wait_stopped(pid):
        """Until every thread of the process has stopped (or it has ended)."""
        for _ in range(10000):
            try:
                states = []
                for t in os.listdir(f"/proc/{pid}/task"):
                    with open(f"/proc/{pid}/task/{t}/stat") as f:
                        states.append(f.read().rsplit(")", 1)[1].split()[0])
            except OSError:
                return
            if all(s in "TtZX" for s in states):
                return
            time.sleep(0.0005)

    def hidden(self, dirs):
        return [os.path.join(d, n) for d in dirs for n in os.listdir(d) if n.startswith(".")]

    def test_no_temporary_file_and_no_half_log_is_left(self):
        dirs = []
        for k in range(20):
            d = os.path.join(self.dir, "d%02d" % k)
            os.mkdir(d)
            dirs.append(d)
            for i in range(150):
                with open(os.path.join(d, "f%03d.eds" % i), "wb") as f:
                    f.write(EMPTY_QUESTION)
                # Half of the logs are there from before.
                if i % 2:
                    with open(os.path.join(d, "f%03d.log" % i), "wb") as f:
                        f.write(b"old\r\n")
        data = {p: sha256(p) for p in glob.glob(os.path.join(self.dir, "d*", "*.eds"))}
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(sig=sig.name):
                for h in self.hidden(dirs):
                    os.remove(h)
                # The run is stopped now and then until it is caught with a
                # log half made (its temporary file there); the signal comes
                # at that very moment. A run that ends first is started again.
                caught = False
                for _ in range(5):
                    p = subprocess.Popen([ECK_LINT, "-q", "-j8", *dirs], stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL, preexec_fn=default_signals)
                    try:
                        while p.poll() is None and not caught:
                            os.kill(p.pid, signal.SIGSTOP)
                            self.wait_stopped(p.pid)
                            caught = bool(self.hidden(dirs))
                            if caught:
                                os.kill(p.pid, sig)
                            os.kill(p.pid, signal.SIGCONT)
                            time.sleep(0.002)
                        status = p.wait(timeout=120)
                    finally:
                        p.kill()
                        p.wait()
                    if caught:
                        break
                self.assertTrue(caught, "the run was never caught writing a log")
                self.assertEqual(status, -sig)
                self.assertEqual(self.hidden(dirs), [])
                for log in glob.glob(os.path.join(self.dir, "d*", "*.log")):
                    with open(log, "rb") as f:
                        self.assertIn(f.read(), (b"old\r\n", self.LOG), log)
                self.assertEqual({p: sha256(p) for p in data}, data)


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
