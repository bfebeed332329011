#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A signal that ends eck-edit while it writes a data file back: the built
program is stopped with SIGSTOP at the moment its file is between states
(the old text's file beside a hard-linked data file, or the hidden new file
of a rename, is there), sent the ending signal and continued. The file must
come out whole and new, with nothing left beside it, and the program end
as that signal ends it."""

import hashlib
import json
import os
import signal
import subprocess
import sys
import time
import unittest

# The round trips' own test module gives the set-up; importing it leaves no
# compiled copy in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from edit_cli_test import DRILL, ECK_EDIT, EDITOR_SCRIPT, EditTest, step  # noqa: E402

# Large enough that keeping the old text and writing the new one take a
# while, which the watcher below catches.
BIG = DRILL * 20000  # about 2.3 MiB


def sha256(data):
    return hashlib.sha256(data).hexdigest()


class SignalDuringTheWrite(EditTest):
    def between_states(self, linked):
        """The file beside d.eds that exists only while it is between states."""
        for name in os.listdir(self.dir):
            if linked and name.startswith("d.eds~"):
                return name
            if not linked and name.startswith(".d.eds."):
                return name
        return None

    def edit_and_signal(self, linked, sig):
        """Runs eck-edit on d.eds and stops it inside the write; True when it
        was caught there (a watcher can miss a short moment)."""
        self.put("d.eds", BIG)
        if linked:
            os.link(self.path("d.eds"), self.path("other.eds"))
        with open(self.path("plan.json"), "w") as f:
            json.dump([step((0, "set", 7, "apple pear"))], f)
        env = {"PATH": os.environ["PATH"], "LC_ALL": "C.UTF-8", "TMPDIR": self.tmp,
               "ECK_TEST_PLAN": self.path("plan.json"), "EDITOR": f"{sys.executable} {EDITOR_SCRIPT}"}
        p = subprocess.Popen([ECK_EDIT, "d.eds"], cwd=self.dir, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        caught = False
        deadline = time.monotonic() + 120
        while p.poll() is None and time.monotonic() < deadline:
            if self.between_states(linked):
                os.kill(p.pid, signal.SIGSTOP)
                # Stopped: caught only if the file is still between states.
                caught = self.between_states(linked) is not None
                os.kill(p.pid, sig)
                os.kill(p.pid, signal.SIGCONT)
                break
        _, err = p.communicate(timeout=120)
        self.err = err.decode("utf-8", "replace")
        self.status = p.returncode
        return caught

    def test_the_file_comes_out_whole_and_nothing_is_left_beside_it(self):
        mended = BIG.replace(b"apple orange", b"apple pear", 1)
        for linked, sig in ((True, signal.SIGTERM), (True, signal.SIGHUP), (False, signal.SIGTERM)):
            with self.subTest(linked=linked, signal=sig.name):
                for attempt in range(5):
                    for name in os.listdir(self.dir):
                        if name != "tmp":
                            os.unlink(self.path(name))
                    if self.edit_and_signal(linked, sig):
                        break
                else:
                    self.skipTest("the write was never caught between its states")
                self.assertEqual(self.status, 128 + sig, self.err)
                names = ["d.eds"] + (["other.eds"] if linked else [])
                for name in names:
                    with open(self.path(name), "rb") as f:
                        self.assertEqual(sha256(f.read()), sha256(mended), name)
                self.assertEqual(sorted(os.listdir(self.dir)), sorted(names + ["plan.json", "seen.json", "tmp"]))


if __name__ == "__main__":
    unittest.main(verbosity=2)
