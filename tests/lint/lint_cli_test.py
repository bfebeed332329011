#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs the built eck-lint on small data files and reads what it says."""

import itertools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

ECK_LINT = os.environ.get("ECK_LINT", "eck-lint")
VERSION = os.environ.get("ECK_VERSION", "")


def record(code="0 0", question="りんごは英語で何と言う？", choices="apple orange",
           answer="答えは @apple です", about="果物の名前"):
    return [code, question, choices, answer, about]


def data_file(comment="果物の単語", title="果物", problems=None, units=("果物",), records=None,
              tail=()):
    """A data file in Shift-JIS with CR LF line ends, as an editor on the
    original machine writes it."""
    records = [record()] if records is None else records
    if problems is None:
        problems = len(records)
    lines = [comment, f"{title} {problems}", str(len(units)), *units]
    for r in records:
        lines += r
    lines += list(tail)
    return ("\r\n".join(lines) + "\r\n").encode("cp932")


GOOD = data_file()
# The question line of the first record (line 6) is empty: one error.
EMPTY_QUESTION = data_file(records=[record(question="")])
# Two problems declared, one present: the count findings are about the file.
SHORT = data_file(problems=2)
# A comment line of 69 bytes: the first header pass fails with 2 errors.
LONG_COMMENT = data_file(comment="x" * 69)
# One line too many at the end: a warning only.
SURPLUS = data_file(tail=[""])


def run(args, cwd, env_extra=None):
    env = dict(os.environ)
    env.pop("LANGUAGE", None)
    env["LC_ALL"] = "C.UTF-8"
    env.update(env_extra or {})
    return subprocess.run([ECK_LINT, *args], cwd=cwd, env=env, capture_output=True)


class LintTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="eck-lint-test.")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def put(self, name, data):
        path = os.path.join(self.dir.encode(), os.fsencode(name))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def lines(self, out):
        return out.decode("utf-8").splitlines()


class TextOutput(LintTest):
    def test_findings_on_lines_and_about_the_file(self):
        cases = [
            (EMPTY_QUESTION, ["f.eds:6: 行　設問行が空行です",
                              "f.eds: 1 error, checked up to line 10"]),
            (SHORT, ["f.eds: データ情報が実際の問題数より多い。",
                     "f.eds: 1 が実際の問題数です。",
                     "f.eds: 1 error, checked up to line 5"]),
            (LONG_COMMENT, ["f.eds:1: コメント行が長すぎます。max 68 ",
                            "f.eds: 2 errors, checked up to line 2"]),
        ]
        for data, expected in cases:
            with self.subTest(expected=expected[0]):
                self.put("f.eds", data)
                r = run(["f.eds"], self.dir)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertEqual(self.lines(r.stdout), expected)

    def test_good_file_prints_nothing_and_writes_no_log(self):
        self.put("good.eds", GOOD)
        r = run(["good.eds"], self.dir)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "good.log")))

    def test_surplus_lines_are_findings_without_errors(self):
        self.put("s.eds", SURPLUS)
        r = run(["s.eds"], self.dir)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(self.lines(r.stdout), ["s.eds: データ末の不要な行があります。",
                                                "s.eds: データ末の不要な改行マークが原因のこともある"])

    def test_quiet_keeps_only_the_summaries(self):
        self.put("a.eds", EMPTY_QUESTION)
        self.put("b.eds", SURPLUS)
        r = run(["--quiet", "a.eds", "b.eds"], self.dir)
        self.assertEqual(self.lines(r.stdout), ["a.eds: 1 error, checked up to line 10"])

    def test_findings_are_not_capped_where_the_log_is(self):
        # Four records with two bad lines of three findings each, then one
        # whose six judgements all fail: 34 findings, 14 errors.
        many = " ".join(["choice%04d" % i for i in range(15)] + ["apple", "x" * 21])
        words = "@apple @ " + " ".join(["@bbbbbb"] * 11)
        rec = record(choices=many, answer=words)
        last = record(code="x", question="", choices=many.replace("apple", "pear"), answer=words,
                      about="y" * 69)
        self.put("m.eds", data_file(records=[rec] * 4 + [last]))
        r = run(["m.eds"], self.dir)
        out = self.lines(r.stdout)
        self.assertEqual(out[-1], "m.eds: 14 errors, check interrupted at line 30")
        findings = out[:-1]
        self.assertEqual(len(findings), 34)
        with open(os.path.join(self.dir, "m.log"), "rb") as f:
            log = f.read().decode("cp932").split("\r\n")
        self.assertEqual(log[-1], "")
        log = log[:-1]
        self.assertEqual(len(log), 30)
        # The log keeps the first 29 lines and the last; each is the line
        # number followed by the text the finding line shows after it.
        as_log = [re.sub(r"^m\.eds:(\d+):", r"\1", f) for f in findings]
        self.assertEqual(log, as_log[:29] + as_log[-1:])

    def test_no_control_byte_reaches_the_output(self):
        name = b"bell\x07esc\x1b[31m.eds"
        self.put(name, EMPTY_QUESTION)
        for env in ({}, {"LC_ALL": "C"}):
            for fmt in ("--format=text", "--format=json"):
                with self.subTest(env=env, fmt=fmt):
                    r = run([fmt, "."], self.dir, env)
                    self.assertEqual(r.returncode, 1)
                    for stream in (r.stdout, r.stderr):
                        self.assertFalse(re.search(rb"[\x00-\x09\x0b-\x1f\x7f]", stream), stream)
        r = run(["."], self.dir)
        self.assertIn("bell\\x07esc\\x1B[31m.eds:6:", r.stdout.decode())

    def test_c1_bytes_of_a_name_are_escaped_in_every_locale_and_format(self):
        # Bytes 0x9D and 0x9C are no UTF-8; taken as Latin-1 they would be the
        # C1 controls that begin and end an operating system command.
        name = b"e\x9d0;X\x9c.eds"
        self.put(name, EMPTY_QUESTION)
        for env in ({"LC_ALL": "", "LANG": "C"}, {}, {"LC_ALL": "C"}):
            for fmt in ("text", "gcc", "github", "sarif", "json"):
                with self.subTest(env=env, fmt=fmt):
                    r = run(["--format=" + fmt, os.fsdecode(name)], self.dir, env)
                    self.assertEqual(r.returncode, 1, r.stderr)
                    # Every stream is whole UTF-8 here, without a C1 control.
                    for stream in (r.stdout, r.stderr):
                        text = stream.decode("utf-8")
                        self.assertIsNone(re.search("[\x80-\x9f]", text), "a C1 control")
                    if fmt == "json":
                        path = json.loads(r.stdout)["files"][0]["path"]
                        self.assertEqual(path.encode("utf-8", "surrogateescape"), name)
                    elif fmt == "sarif":
                        # A URI keeps every byte percent-encoded.
                        result = json.loads(r.stdout)["runs"][0]["results"][0]
                        uri = result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
                        self.assertEqual(uri, "e%9D0%3BX%9C.eds")
                    elif fmt == "github":
                        # The runner takes the property as UTF-8: the name's
                        # bytes that are none keep their percent-encoded form.
                        self.assertIn(b"file=e%9D0;X%9C.eds,", r.stdout)
                    else:
                        self.assertIn(b"e\\x9D0;X\\x9C.eds", r.stdout)

    def test_a_file_in_utf8_is_warned_about_and_checked_as_bytes(self):
        # 23 characters of three bytes each: 69 bytes, too long as bytes.
        text = ("あ" * 23 + "\n表題 1\n1\n果物\n0 0\n問\napple\n@apple\n説明\n").encode("utf-8")
        self.put("u.eds", text)
        r = run(["u.eds"], self.dir)
        self.assertIn("u.eds: warning: the file is UTF-8, not Shift-JIS", r.stderr.decode())
        self.assertIn("u.eds:1: コメント行が長すぎます。max 68 ", self.lines(r.stdout))
        self.put("u.eds", GOOD)
        self.assertEqual(run(["u.eds"], self.dir).stderr, b"")


class Json(LintTest):
    def test_document_with_every_field(self):
        self.put("a.eds", EMPTY_QUESTION)
        self.put("b.eds", SHORT)
        self.put("c.eds", SURPLUS)
        r = run(["--format=json", "a.eds", "b.eds", "c.eds"], self.dir)
        self.assertEqual(r.returncode, 1)
        doc = json.loads(r.stdout.decode("utf-8"))
        self.assertEqual(doc["version"], VERSION)
        a, b, c = doc["files"]
        self.assertEqual(a, {"path": "a.eds", "readable": True, "errors": 1, "line": 10,
                             "interrupted": False, "warnings": 0, "not_shift_jis": False,
                             "log": "a.log", "messages": [],
                             "findings": [{"line": 6, "text": " 行　設問行が空行です",
                                           "warning": False, "code": "E502",
                                           "severity": "error"}]})
        self.assertEqual(b["findings"], [
            {"line": None, "text": " データ情報が実際の問題数より多い。", "warning": False,
             "code": "E301", "severity": "error"},
            {"line": None, "text": "1 が実際の問題数です。", "warning": False,
             "code": "E303", "severity": "error"}])
        self.assertEqual((b["errors"], b["line"]), (1, 5))
        self.assertEqual((c["errors"], c["warnings"], c["log"]), (0, 2, None))
        self.assertEqual([(f["warning"], f["code"], f["severity"]) for f in c["findings"]],
                         [(True, "W301", "warning"), (True, "W302", "warning")])

    def test_names_that_are_not_utf8_come_back_byte_for_byte(self):
        name = b"\x83h\x83\x8a\x83\x8b.eds"  # a Shift-JIS name, not UTF-8
        self.put(b"d1/" + name, EMPTY_QUESTION)
        # A later listing of other names must not change how the first
        # directory's names reach the host.
        self.put("d2/other.eds", EMPTY_QUESTION)
        # The registry of a listing is built once and shared by the workers.
        for args, jobs in itertools.product((["."], ["d1", "d2"], ["d1/" + os.fsdecode(name), "d2"]),
                                            ("-j1", "-j2")):
            with self.subTest(args=args, jobs=jobs):
                cwd = os.path.join(self.dir, "d1") if args == ["."] else self.dir
                r = run(["--format=json", jobs, *args], cwd)
                doc = json.loads(r.stdout.decode("utf-8"))
                f = doc["files"][0]
                prefix = b"" if args == ["."] else b"d1/"
                self.assertEqual(f["path"].encode("utf-8", "surrogateescape"), prefix + name)
                self.assertEqual(f["log"].encode("utf-8", "surrogateescape"),
                                 prefix + b"\x83h\x83\x8a\x83\x8b.log")
                log = os.path.join(self.dir.encode(), b"d1", b"\x83h\x83\x8a\x83\x8b.log")
                self.assertTrue(os.path.exists(log))
                os.remove(log)

    def test_empty_run_is_still_a_document(self):
        r = run(["--format=json"], self.dir)
        self.assertEqual((r.returncode, json.loads(r.stdout)["files"]), (0, []))


class PathsAndStatus(LintTest):
    def test_exit_status(self):
        self.put("good.eds", GOOD)
        self.put("bad.eds", EMPTY_QUESTION)
        cases = [
            (["good.eds"], 0),
            (["bad.eds"], 1),
            (["missing.eds"], 2),
            (["bad.eds", "missing.eds"], 2),
            (["missing.eds", "bad.eds"], 2),
            (["--bogus", "good.eds"], 2),
            (["--format=xml", "good.eds"], 2),
            (["--help"], 0),
            (["--version"], 0),
        ]
        for args, status in cases:
            with self.subTest(args=args):
                self.assertEqual(run(args, self.dir).returncode, status)

    def test_help_and_version(self):
        r = run(["--help"], self.dir)
        self.assertIn("Usage: eck-lint", r.stdout.decode())
        r = run(["--version"], self.dir)
        lines = r.stdout.decode().splitlines()
        self.assertEqual(lines[:3], [f"eck-lint {VERSION}", "Copyright (c) 2026 the eck authors",
                                     "License: MIT <https://opensource.org/licenses/MIT>"])
        r = run(["--nope"], self.dir)
        self.assertIn("unknown option '--nope'", r.stderr.decode())
        self.assertEqual(r.stdout, b"")

    def test_directory_gives_all_its_data_files_sorted(self):
        # More than the 15 the menu shows; the extension in any case; no
        # hidden files, no directories, no other extensions.
        names = ["d%02d.eds" % i for i in range(17, -1, -1)] + ["E.EDS"]
        for n in names:
            self.put(os.path.join("dir", n), EMPTY_QUESTION)
        self.put("dir/notes.txt", EMPTY_QUESTION)
        self.put("dir/.hidden.eds", EMPTY_QUESTION)
        os.mkdir(os.path.join(self.dir, "dir", "sub.eds"))
        r = run(["--format=json", "dir"], self.dir)
        paths = [f["path"] for f in json.loads(r.stdout)["files"]]
        self.assertEqual(paths, sorted("dir/" + n for n in names))
        # Each log lies beside its data file, named after it.
        self.assertTrue(os.path.exists(os.path.join(self.dir, "dir", "d00.log")))
        self.assertTrue(os.path.exists(os.path.join(self.dir, "dir", "E.log")))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "d00.log")))

    def test_no_path_is_the_current_directory(self):
        self.put("a.eds", EMPTY_QUESTION)
        r = run([], self.dir)
        self.assertEqual(self.lines(r.stdout)[0], "a.eds:6: 行　設問行が空行です")

    def test_unreadable_path_among_good_ones(self):
        self.put("a.eds", EMPTY_QUESTION)
        self.put("z.eds", EMPTY_QUESTION)
        os.symlink("nowhere.eds", os.path.join(self.dir, "broken.eds"))
        os.mkfifo(os.path.join(self.dir, "pipe.eds"))
        r = run(["a.eds", "missing.eds", "pipe.eds", "z.eds"], self.dir)
        self.assertEqual(r.returncode, 2)
        err = r.stderr.decode()
        self.assertIn("eck-lint: missing.eds: No such file or directory", err)
        self.assertIn("eck-lint: pipe.eds: not an ordinary file", err)
        out = self.lines(r.stdout)
        self.assertIn("a.eds: 1 error, checked up to line 10", out)
        self.assertIn("z.eds: 1 error, checked up to line 10", out)
        # A directory search skips the broken link as eck's menu does.
        r = run(["--format=json", "."], self.dir)
        self.assertEqual([f["path"] for f in json.loads(r.stdout)["files"]], ["a.eds", "z.eds"])

    @unittest.skipIf(os.geteuid() == 0, "root reads every file")
    def test_file_without_read_permission(self):
        path = self.put("locked.eds", EMPTY_QUESTION)
        os.chmod(path, 0)
        r = run(["--format=json", "locked.eds"], self.dir)
        self.assertEqual(r.returncode, 2)
        f = json.loads(r.stdout)["files"][0]
        self.assertEqual((f["readable"], f["log"]), (False, None))
        self.assertFalse(os.path.exists(os.path.join(self.dir, "locked.log")))

    def test_logs(self):
        self.put("sub/bad.x.eds", EMPTY_QUESTION)
        log = os.path.join(self.dir, "sub", "bad.log")
        r = run(["--no-log", "sub/bad.x.eds"], self.dir)
        self.assertEqual(r.returncode, 1)
        self.assertFalse(os.path.exists(log))
        # Without --no-log: the name before the first full stop, beside the
        # data file, replacing a longer earlier log whole.
        with open(log, "wb") as f:
            f.write(b"old line\r\n" * 50)
        r = run(["--format=json", "sub/bad.x.eds"], self.dir)
        self.assertEqual(json.loads(r.stdout)["files"][0]["log"], "sub/bad.log")
        with open(log, "rb") as f:
            self.assertEqual(f.read(), "6 行　設問行が空行です\r\n".encode("cp932"))

    def test_files_that_share_a_log_are_said_once(self):
        self.put("a.b.eds", EMPTY_QUESTION)
        self.put("a.c.eds", SHORT)
        self.put("a.d.eds", GOOD)
        self.put("other.eds", EMPTY_QUESTION)
        cases = [
            # paths, the notices, the log's first line (None: no log)
            (["a.b.eds", "a.c.eds", "other.eds"],
             ["eck-lint: a.b.eds and a.c.eds share the log a.log; it holds the findings of a.c.eds, "
              "the last of them checked with findings"], "データ情報が実際の問題数より多い"),
            (["a.c.eds", "-j4", "./a.d.eds", "a.b.eds"],
             ["eck-lint: a.c.eds, ./a.d.eds and a.b.eds share the log a.log; it holds the findings of a.b.eds, "
              "the last of them checked with findings"], "6 行　設問行が空行です"),
            (["a.d.eds", "a.d.eds"], [], None),
            (["--no-log", "a.b.eds", "a.c.eds"], [], None),
        ]
        for args, notices, first in cases:
            with self.subTest(args=args):
                log = os.path.join(self.dir, "a.log")
                if os.path.exists(log):
                    os.unlink(log)
                r = run(args, self.dir)
                said = [l for l in r.stderr.decode().splitlines() if "share the log" in l]
                self.assertEqual(said, notices)
                if first is None:
                    self.assertFalse(os.path.exists(log))
                else:
                    with open(log, "rb") as f:
                        self.assertIn(first, f.read().decode("cp932").splitlines()[0])

    def test_the_log_never_replaces_the_data_file(self):
        # A data file named like its own log, and a log name that is a link
        # to the data file: both keep their bytes, and no log is reported.
        self.put("notes.log", EMPTY_QUESTION)
        self.put("real.eds", EMPTY_QUESTION)
        os.symlink("real.eds", os.path.join(self.dir, "linked.log"))
        os.symlink("real.eds", os.path.join(self.dir, "linked.eds"))
        for name in ("notes.log", "linked.eds"):
            with self.subTest(name=name):
                r = run(["--format=json", name], self.dir)
                self.assertEqual(r.returncode, 1)
                f = json.loads(r.stdout)["files"][0]
                self.assertEqual((f["errors"], f["log"]), (1, None))
                self.assertIn("no log written: its name is the data file's own", f["messages"])
                self.assertIn(f"eck-lint: {name}: no log written", r.stderr.decode())
                with open(os.path.join(self.dir, name), "rb") as data:
                    self.assertEqual(data.read(), EMPTY_QUESTION)

    def test_japanese_names(self):
        self.put("ドリル１.eds", EMPTY_QUESTION)
        log = os.path.join(self.dir, "ドリル１.log")
        for arg in ("ドリル１.eds", "."):
            with self.subTest(arg=arg):
                if os.path.exists(log):
                    os.remove(log)
                r = run([arg], self.dir)
                self.assertEqual(self.lines(r.stdout)[0], "ドリル１.eds:6: 行　設問行が空行です")
                self.assertTrue(os.path.exists(log))

    def test_workers_give_what_one_by_one_gives(self):
        # Files of each kind, some of them sharing a log name: the log that
        # stays is the one of the last file checked, as one by one.
        kinds = [GOOD, EMPTY_QUESTION, SHORT, LONG_COMMENT, SURPLUS]
        for i in range(40):
            self.put("d/f%02d.eds" % i, kinds[i % len(kinds)])
        self.put("d/f01.x.eds", LONG_COMMENT)
        self.put("d/f06.second.eds", SHORT)
        self.put("e/g.eds", EMPTY_QUESTION)
        # A hidden file named alone: its log name skips the leading full
        # stop, so it shares f02.log with d/f02.eds.
        self.put("d/.f02.x.eds", LONG_COMMENT)
        args = ["d", "missing.eds", "e/g.eds", "d/.f02.x.eds"]
        results = {}
        for jobs in ("1", "7"):
            for fmt in ("--format=text", "--format=json"):
                r = run(["-j", jobs, fmt, *args], self.dir)
                results[jobs, fmt] = (r.returncode, r.stdout, r.stderr)
            logs = {}
            for n in sorted(os.listdir(os.path.join(self.dir, "d"))):
                if n.endswith(".log"):
                    with open(os.path.join(self.dir, "d", n), "rb") as f:
                        logs[n] = f.read()
                    os.remove(os.path.join(self.dir, "d", n))
            results[jobs, "logs"] = logs
        for key in ("--format=text", "--format=json", "logs"):
            self.assertEqual(results["1", key], results["7", key], key)
        self.assertEqual(results["1", "--format=text"][0], 2)
        self.assertEqual(results["1", "logs"]["f01.log"], "コメント行が長すぎます。max 68 \r\n".encode("cp932"))
        self.assertEqual(results["1", "logs"]["f02.log"], "コメント行が長すぎます。max 68 \r\n".encode("cp932"))

    def test_workers_give_what_one_by_one_gives_on_every_data_file(self):
        # Every data file of the source tree, in directories as they stand
        # there, named by its directory and by itself.
        source = os.environ["ECK_SOURCE_DIR"]
        args = []
        for top in ("examples", "tests"):
            for root, dirs, files in os.walk(os.path.join(source, top)):
                dirs.sort()
                rel = os.path.relpath(root, source)
                names = sorted(n for n in files if n.lower().endswith(".eds"))
                for n in names:
                    with open(os.path.join(root, n), "rb") as f:
                        self.put(os.path.join(rel, n), f.read())
                if names:
                    args += [rel, os.path.join(rel, names[0])]
        self.assertGreaterEqual(len(args), 4)
        results = {}
        for jobs in ("1", "3", "16"):
            for fmt in ("--format=text", "--format=json"):
                r = run(["-j", jobs, fmt, *args], self.dir)
                logs = {}
                for root, _, files in os.walk(self.dir):
                    for n in files:
                        if n.endswith(".log"):
                            p = os.path.join(root, n)
                            with open(p, "rb") as f:
                                logs[p] = f.read()
                            os.remove(p)
                results[jobs, fmt] = (r.returncode, r.stdout, r.stderr, logs)
        for key, value in results.items():
            self.assertEqual(value, results["1", key[1]], key)
        self.assertTrue(results["1", "--format=text"][3], "no log was written")

    def test_path_beginning_with_a_hyphen(self):
        self.put("-x.eds", EMPTY_QUESTION)
        r = run(["--", "-x.eds"], self.dir)
        self.assertEqual(self.lines(r.stdout)[0], "-x.eds:6: 行　設問行が空行です")


if __name__ == "__main__":
    unittest.main(verbosity=2)
