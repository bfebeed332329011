#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Drill files in git: the pre-commit hook of this repository in a scratch
repository, and the .gitattributes of examples/ that shows Shift-JIS diffs."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lint_cli_test import ECK_LINT, EMPTY_QUESTION, GOOD  # noqa: E402

SOURCE = os.environ["ECK_SOURCE_DIR"]


class Git(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="eck-git-test.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        home = os.path.join(self.dir, "home")
        os.mkdir(home)
        self.env = {
            "PATH": os.path.dirname(os.path.abspath(ECK_LINT)) + os.pathsep + os.environ["PATH"],
            "HOME": home, "LC_ALL": "C.UTF-8", "PRE_COMMIT_HOME": os.path.join(self.dir, "cache"),
            "GIT_AUTHOR_NAME": "t", "GIT_AUTHOR_EMAIL": "t@example.org",
            "GIT_COMMITTER_NAME": "t", "GIT_COMMITTER_EMAIL": "t@example.org",
            "GIT_CONFIG_NOSYSTEM": "1",
        }

    def git(self, repo, *args, check=True):
        return subprocess.run(["git", "-C", repo, *args], env=self.env, capture_output=True,
                              check=check, timeout=120)

    def repo(self, name):
        path = os.path.join(self.dir, name)
        os.mkdir(path)
        self.git(path, "init", "-q", "-b", "main")
        return path

    def write(self, repo, name, data):
        with open(os.path.join(repo, name), "wb") as f:
            f.write(data)

    def test_pre_commit_hook_blocks_a_bad_drill_and_leaves_no_log(self):
        # The hook file of this repository, in a repository of its own, as
        # pre-commit fetches it.
        hooks = self.repo("hooks")
        shutil.copy(os.path.join(SOURCE, ".pre-commit-hooks.yaml"), hooks)
        self.git(hooks, "add", ".")
        self.git(hooks, "commit", "-q", "-m", "hooks")
        rev = self.git(hooks, "rev-parse", "HEAD").stdout.decode().strip()

        work = self.repo("drills")
        self.write(work, ".pre-commit-config.yaml",
                   f"repos:\n  - repo: {hooks}\n    rev: {rev}\n    hooks:\n      - id: eck-lint\n"
                   .encode())
        self.git(work, "add", ".pre-commit-config.yaml")
        self.git(work, "commit", "-q", "--no-verify", "-m", "config")
        subprocess.run(["pre-commit", "install"], cwd=work, env=self.env, check=True,
                       capture_output=True, timeout=120)

        # Forty bad drills: pre-commit would share them out among parallel
        # runs, each with a summary of its own, unless the hook runs serially.
        self.write(work, "BAD.EDS", EMPTY_QUESTION)
        others = [f"b{i:02}.eds" for i in range(39)]
        for name in others:
            self.write(work, name, EMPTY_QUESTION)
        self.git(work, "add", "BAD.EDS", *others)
        r = self.git(work, "commit", "-m", "bad drill", check=False)
        self.assertNotEqual(r.returncode, 0, r.stdout)
        out = r.stdout.decode() + r.stderr.decode()
        self.assertIn("BAD.EDS:6: 行　設問行が空行です", out)
        summaries = [line for line in out.splitlines() if "files checked" in line]
        self.assertEqual(summaries, ["eck-lint: 40 files checked, 40 with errors, 40 errors, 0 warnings"])
        self.assertEqual(self.git(work, "rev-list", "--count", "HEAD").stdout.strip(), b"1")
        self.git(work, "rm", "-q", "--cached", *others)
        for name in others:
            os.remove(os.path.join(work, name))

        self.write(work, "BAD.EDS", GOOD)
        self.git(work, "add", "BAD.EDS")
        r = self.git(work, "commit", "-m", "good drill", check=False)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(self.git(work, "rev-list", "--count", "HEAD").stdout.strip(), b"2")
        # Neither run left a log (or anything else) in the work tree.
        self.assertEqual(self.git(work, "status", "--porcelain", "--ignored").stdout, b"")
        self.assertFalse([n for n in os.listdir(work) if n.lower().endswith(".log")])

    def test_gitattributes_of_the_examples_show_shift_jis_diffs(self):
        work = self.repo("diffs")
        shutil.copy(os.path.join(SOURCE, "examples", ".gitattributes"), work)
        self.git(work, "config", "diff.cp932.textconv", "iconv -f CP932 -t UTF-8")
        self.write(work, "d.eds", GOOD)
        self.git(work, "add", ".")
        self.git(work, "commit", "-q", "-m", "drill")
        changed = GOOD.replace("果物の名前".encode("cp932"), "りんごの名前".encode("cp932"))
        self.write(work, "d.eds", changed)
        diff = self.git(work, "diff").stdout.decode("utf-8")
        self.assertIn("-果物の名前", diff)
        self.assertIn("+りんごの名前", diff)
        # The file itself stays Shift-JIS byte for byte.
        self.git(work, "commit", "-q", "-am", "changed")
        self.assertEqual(self.git(work, "show", "HEAD:d.eds").stdout, changed)


if __name__ == "__main__":
    unittest.main(verbosity=2)
