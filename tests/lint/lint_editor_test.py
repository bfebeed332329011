#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""eck-lint for editors, from outside: text in any encoding on the standard
input, --all, --fix and --diff, --explain."""

import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

ECK_LINT = os.environ.get("ECK_LINT", "eck-lint")
SOURCE = os.environ.get("ECK_SOURCE_DIR", ".")


def record(code="0 0", question="りんごは英語で何と言う？", choices="apple orange",
           answer="答えは @apple です", about="果物の名前"):
    return [code, question, choices, answer, about]


def sentence(answer="It is an apple ."):
    return record(code="0 2", question="「それはりんごです」を英語に", choices="", answer=answer, about="文")


def lines_of(comment="果物の単語", title="果物", problems=None, units=("果物",), records=None, tail=(),
             unit_count=None):
    records = [record()] if records is None else records
    if problems is None:
        problems = str(len(records))
    out = [comment, f"{title} {problems}", unit_count or str(len(units)), *units]
    for r in records:
        out += r
    return out + list(tail)


def sjis(lines, end="\r\n"):
    return (end.join(lines) + end).encode("cp932")


# A question of 30 kanji: 60 bytes in Shift-JIS, within the 68 a question
# may take, and 90 in UTF-8.
KANJI30 = "漢字" * 15
DRILL30 = lines_of(records=[record(question=KANJI30)])


def run(args, cwd, stdin=None):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("LANGUAGE", None)
    return subprocess.run([ECK_LINT, *args], cwd=cwd, env=env, input=stdin, capture_output=True)


class Base(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="eck-lint-editor.")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def put(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)

    def get(self, name):
        with open(os.path.join(self.dir, name), "rb") as f:
            return f.read()


class StandardInput(Base):
    def test_utf8_text_is_judged_as_its_shift_jis(self):
        utf8 = ("\n".join(DRILL30) + "\n").encode("utf-8")
        long_question = ("\n".join(lines_of(records=[record(question="漢字" * 18)])) + "\n").encode("utf-8")
        cases = [
            # (input, options, wanted codes)
            (utf8, [], []),
            (utf8, ["--input-encoding=utf-8"], []),
            (utf8, ["--input-encoding=auto"], []),
            (sjis(DRILL30), [], []),
            (sjis(DRILL30), ["--input-encoding=shift-jis"], []),
            # Taken as Shift-JIS, the UTF-8 bytes are too many, as before.
            (utf8, ["--input-encoding=shift-jis"], ["W001", "E501"]),
            # 36 kanji are too many in either encoding.
            (long_question, [], ["E501"]),
            (sjis(lines_of(records=[record(question="漢字" * 18)])), [], ["E501"]),
        ]
        for data, opts, codes in cases:
            with self.subTest(opts=opts, codes=codes):
                r = run(["--format=gcc", *opts, "-"], self.dir, data)
                self.assertEqual(re.findall(rb"\[([EW]\d{3})\]", r.stdout + r.stderr),
                                 [c.encode() for c in codes], r.stdout + r.stderr)
                self.assertEqual(r.returncode, 1 if any(c.startswith("E") for c in codes) else 0)

    def test_a_character_without_shift_jis_form_is_an_error_at_its_line(self):
        text = lines_of(records=[record(question="りんご\U0001F34Eは英語で？")])
        r = run(["--format=gcc", "--stdin-filename=sp ace.eds", "-"], self.dir, ("\n".join(text) + "\n").encode())
        self.assertEqual(r.returncode, 1)
        self.assertIn("sp ace.eds:6:1: error: this character has no Shift-JIS form (code page 932) [E011]",
                      r.stdout.decode())

    def test_names_with_spaces_reach_the_report(self):
        r = run(["--format=gcc", "--stdin-filename=my drills/sp ace.eds", "-"], self.dir,
                sjis(lines_of(records=[record(question="")])))
        self.assertIn("my drills/sp ace.eds:6:1: error:", r.stdout.decode())
        self.put("sp ace.eds", sjis(lines_of(records=[record(question="")])))
        r = run(["--format=gcc", "--no-log", "sp ace.eds"], self.dir)
        self.assertIn("sp ace.eds:6:1: error:", r.stdout.decode())

    def test_bad_values(self):
        r = run(["--input-encoding=latin1", "-"], self.dir, b"")
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"--input-encoding takes shift-jis, utf-8 or auto", r.stderr)


class WholeFile(Base):
    # Files that the check stops in at each of its stages, each with a
    # fault further on that only the whole-file view finds.
    LATER = record(question="")  # a record whose question line is empty
    CASES = [
        ("first header pass", lines_of(comment="x" * 69, records=[record(), LATER]), 11),
        ("second header pass", lines_of(title="t" * 21, records=[record(), LATER]), 11),
        ("unit names", lines_of(units=["a b"] * 10, records=[record(), LATER]), 20),
        ("problem count", lines_of(problems="3", records=[record(), LATER]), 11),
        ("error limit", lines_of(records=[record(question="")] * 9 + [LATER]), 51),
    ]

    def test_every_pass_runs_on_every_record(self):
        for stage, lines, later in self.CASES:
            with self.subTest(stage=stage):
                self.put("d.eds", sjis(lines))
                plain = run(["--no-log", "d.eds"], self.dir)
                whole = run(["--no-log", "--all", "d.eds"], self.dir)
                mark = " (past where eck's own check stops)"
                said = whole.stdout.decode().splitlines()
                self.assertIn(f"d.eds:{later}: 行　設問行が空行です{mark}", said)
                # What the check as eck runs it says, the whole-file view
                # says unmarked and in the same order.
                summary = re.compile(r"^d\.eds: \d+ errors?, ")
                unmarked = [l for l in said if mark not in l and not summary.match(l)]
                shown = [l for l in plain.stdout.decode().splitlines() if not summary.match(l)]
                self.assertEqual(unmarked, shown)
                self.assertEqual(whole.returncode, 1)

    def test_the_check_without_all_is_unchanged(self):
        # The log and the report of a file the check stops in stay those of
        # the check as eck runs it, --all or not.
        for stage, lines, _ in self.CASES:
            with self.subTest(stage=stage):
                self.put("d.eds", sjis(lines))
                run(["d.eds"], self.dir)
                log = self.get("d.log")
                os.remove(os.path.join(self.dir, "d.log"))
                run(["--all", "d.eds"], self.dir)
                self.assertEqual(self.get("d.log"), log)

    def test_json_and_gcc_mark_the_findings_not_reached(self):
        self.put("d.eds", sjis(self.CASES[0][1]))
        r = run(["--no-log", "--all", "--format=json", "d.eds"], self.dir)
        found = json.loads(r.stdout)["files"][0]["findings"]
        self.assertEqual([(f["line"], f["code"], f.get("reached", True)) for f in found],
                         [(1, "E101", True), (11, "E502", False)])
        plain = run(["--no-log", "--format=json", "d.eds"], self.dir)
        self.assertNotIn(b"reached", plain.stdout)
        r = run(["--no-log", "--all", "--format=gcc", "d.eds"], self.dir)
        self.assertIn("d.eds:11:1: error: 設問行が空行です (past where eck's own check stops) [E502]",
                      r.stdout.decode())
        self.assertIn("d.eds:1:1: error: コメント行が長すぎます。max 68 [E101]", r.stdout.decode())


class Fixes(Base):
    GOOD = lines_of(records=[record(), sentence()])
    # (name, the file, the file mended, the codes said fixed)
    CASES = [
        ("count", lines_of(problems="1", records=[record(), sentence()]), GOOD, ["E302"]),
        ("count too high", lines_of(problems="5", records=[record(), sentence()]), GOOD, ["E301"]),
        ("count in full-width digits", lines_of(problems="２", records=[record(), sentence()]), GOOD, ["E302"]),
        ("empty lines at the end", GOOD + ["", ""], GOOD, ["W301"]),
        ("unit count in full-width digits", lines_of(unit_count="１", records=[record(), sentence()]), GOOD,
         ["E202"]),
        ("code line in full-width digits",
         lines_of(records=[record(code="０ ０"), sentence()]), GOOD, ["E402"]),
        ("end mark glued", lines_of(records=[record(), sentence("It is an apple.")]), GOOD, ["E723"]),
        ("several at once",
         lines_of(problems="１", records=[record(code="0 ０"), sentence("It is an apple!")]),
         lines_of(records=[record(), sentence("It is an apple !")]), ["E302", "E402", "E723"]),
    ]
    # Files whose findings have no one right mend: left as they are.
    UNSAFE = [
        ("surplus line with text", GOOD + ["text"]),
        ("records not whole", lines_of(problems="1", records=[record(), sentence()]) + ["0 0", "q"]),
        ("end mark in an abbreviation", lines_of(records=[record(), sentence("He lives in the U.S.")])),
        ("too many words for one more", lines_of(records=[record(), sentence(" ".join(["w"] * 13) + " end.")])),
        ("count and a bad unit count", lines_of(problems="1", unit_count="x", records=[record(), sentence()])),
    ]

    def test_each_fix_mends_its_lines_and_keeps_every_other_byte(self):
        for name, before, after, codes in self.CASES:
            for end in ("\r\n", "\n"):
                with self.subTest(name=name, end=repr(end)):
                    self.put("d.eds", sjis(before, end))
                    diff = run(["--diff", "d.eds"], self.dir)
                    self.assertEqual(diff.returncode, 1, diff.stderr)
                    self.assertTrue(diff.stdout.startswith(b"--- d.eds\n+++ d.eds\n@@ "), diff.stdout)
                    self.assertEqual(self.get("d.eds"), sjis(before, end), "--diff writes nothing")
                    r = run(["--fix", "--no-log", "d.eds"], self.dir)
                    self.assertEqual(self.get("d.eds"), sjis(after, end))
                    said = re.findall(r"fixed \[(\w+)\]", r.stderr.decode())
                    self.assertEqual(said, codes, r.stderr)
                    self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                    self.assertEqual(r.stdout, b"", "nothing is left")
                    again = run(["--diff", "d.eds"], self.dir)
                    self.assertEqual((again.returncode, again.stdout), (0, b""))

    def test_a_file_without_a_safe_fix_is_left_as_it_was(self):
        for name, before in self.UNSAFE:
            with self.subTest(name=name):
                self.put("d.eds", sjis(before))
                self.assertEqual(run(["--diff", "d.eds"], self.dir).stdout, b"")
                r = run(["--fix", "--no-log", "d.eds"], self.dir)
                self.assertEqual(self.get("d.eds"), sjis(before))
                self.assertNotIn(b"fixed", r.stderr)
                self.assertIn(b"d.eds", r.stdout, "what is left is reported")

    def test_the_fixed_file_keeps_its_mode_and_the_link_leads_to_it(self):
        self.put("d.eds", sjis(self.CASES[0][1]))
        os.chmod(os.path.join(self.dir, "d.eds"), 0o640)
        os.symlink("d.eds", os.path.join(self.dir, "link.eds"))
        run(["--fix", "--no-log", "link.eds"], self.dir)
        self.assertTrue(os.path.islink(os.path.join(self.dir, "link.eds")))
        self.assertEqual(self.get("d.eds"), sjis(self.CASES[0][2]))
        self.assertEqual(os.stat(os.path.join(self.dir, "d.eds")).st_mode & 0o777, 0o640)

    def test_only_the_selected_findings_are_mended(self):
        before = self.CASES[-1][1]  # E302, E402 and E723 at once
        for opts, codes in [(["--select=E7"], ["E723"]), (["--ignore=E3,E4"], ["E723"]),
                            (["--select=E3,E4"], ["E302", "E402"])]:
            with self.subTest(opts=opts):
                self.put("d.eds", sjis(before))
                r = run(["--fix", "--no-log", *opts, "d.eds"], self.dir)
                self.assertEqual(re.findall(r"fixed \[(\w+)\]", r.stderr.decode()), codes)
                left = run(["--diff", "d.eds"], self.dir)
                self.assertEqual(left.returncode, 1, "the others are still to fix")

    def test_standard_input_is_not_fixed(self):
        r = run(["--fix", "-"], self.dir, b"")
        self.assertEqual(r.returncode, 2)


class Explain(Base):
    def test_every_code_of_the_manual_page_is_explained(self):
        with open(os.path.join(SOURCE, "man", "eck-lint.1"), encoding="utf-8") as f:
            codes = [c for c in re.findall(r"^\.BR ([EW]\d{3}) ", f.read(), re.M) if not c.endswith("000")]
        self.assertGreater(len(codes), 40)
        for code in codes:
            with self.subTest(code=code):
                r = run(["--explain", code.lower()], self.dir)
                self.assertEqual(r.returncode, 0)
                text = r.stdout.decode()
                self.assertTrue(text.startswith(code + " ("), text)
                self.assertIn("\nExample:\n    ", text)
                self.assertIn("\nMend: ", text)
        r = run(["--explain", "E999"], self.dir)
        self.assertEqual((r.returncode, r.stdout), (2, b""))


if __name__ == "__main__":
    unittest.main()
