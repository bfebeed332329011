#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""eck-lint as CI and editors use it: codes and severities, the gcc, github
and SARIF formats read by the tools that take them, output encodings, paths
and standard input, strictness."""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lint_cli_test import (ECK_LINT, EMPTY_QUESTION, GOOD, SHORT, SURPLUS,  # noqa: E402
                           LintTest, run)

SCHEMA = os.environ.get("SARIF_SCHEMA", "")

GOOD_LINES = ["果物の単語", "果物 1", "1", "果物", "0 0", "りんごは英語で何と言う？", "apple orange",
              "答えは @apple です", "果物の名前"]


def drill(changes=None, tail=()):
    """GOOD with some of its lines (numbered from 1) replaced."""
    lines = list(GOOD_LINES)
    for n, text in (changes or {}).items():
        lines[n - 1] = text
    lines += list(tail)
    return ("\r\n".join(lines) + "\r\n").encode("cp932")


KEY_IN = {5: "0 1", 7: ""}
SENTENCE = {5: "0 2", 7: ""}

# A data file for every kind of finding, with the line and the code it
# must be shown with; other findings of the same file may come beside it.
KINDS = [
    ("E101", 1, drill({1: "x" * 69})),
    ("E102", 2, drill({2: "果物 x 1"})),
    ("E103", 2, drill({2: "x" * 21 + " 1"})),
    ("E104", 2, drill({2: "果物 601"})),
    ("E201", 3, drill({3: "1 2"})),
    ("E202", 3, drill({3: "x"})),
    ("E203", 3, drill({3: "13"})),
    ("E204", 4, drill({4: "果 物"})),
    ("E205", 4, drill({4: "x" * 21})),
    ("E206", 3, drill({4: "x" * 21})),
    ("E301", 2, drill({2: "果物 2"})),
    ("E302", 2, drill(tail=GOOD_LINES[4:])),
    ("E303", 2, drill({2: "果物 2"})),
    ("W301", 10, drill(tail=[""])),
    ("W302", 10, drill(tail=["", ""])),
    ("E401", 5, drill({5: "0"})),
    ("E402", 5, drill({5: "0 x"})),
    ("E403", 5, drill({5: "0 3"})),
    ("E501", 6, drill({6: "x" * 69})),
    ("E502", 6, drill({6: ""})),
    ("E601", 7, drill({5: "0 1", 8: "@apple"})),
    ("E602", 7, drill({7: "apple " + "b " * 45})),
    ("E603", 7, drill({7: ""})),
    ("E604", 7, drill({7: "apple " + " ".join("c%d" % i for i in range(14))})),
    ("E605", 7, drill({7: "apple " + "b" * 21})),
    ("E606", 7, drill({8: "@pear"})),
    ("E701", 8, drill({8: "@apple " + "x" * 62})),
    ("E702", 8, drill({8: ""})),
    ("E703", 8, drill({8: "@apple @"})),
    ("E704", 8, drill({8: "@apple" + " @b" * 12})),
    ("E705", 8, drill({8: "apple"})),
    ("E711", 8, drill({**KEY_IN, 8: "@apple " + "x" * 62})),
    ("E712", 8, drill({**KEY_IN, 8: ""})),
    ("E713", 8, drill({**KEY_IN, 8: "@app1e"})),
    ("E714", 8, drill({**KEY_IN, 8: " ".join(["@a"] * 13)})),
    ("E715", 8, drill({**KEY_IN, 8: "apple"})),
    ("E716", 8, drill({**KEY_IN, 8: "@app1e"})),
    ("E721", 8, drill({**SENTENCE, 8: "a " * 14 + "."})),
    ("E722", 8, drill({**SENTENCE, 8: "x" * 67 + " ."})),
    ("E702", 8, drill({**SENTENCE, 8: ""})),
    ("E723", 8, drill({**SENTENCE, 8: "It is"})),
    ("E801", 9, drill({9: "x" * 69})),
    ("W001", 1, ("あ\n表題 1\n1\n果物\n0 0\n問\napple\n@apple\n説明\n").encode("utf-8")),
]


def gcc_findings(stdout):
    """(path, line, severity, code) of each gcc line."""
    out = []
    for line in stdout.decode("utf-8").splitlines():
        head, _, rest = line.partition(": ")
        path, lnum, col = head.rsplit(":", 2)
        severity, _, text = rest.partition(": ")
        code = text.rsplit(" [", 1)[1].rstrip("]")
        out.append((path, int(lnum), severity, code))
    return out


def sarif_of(stdout):
    doc = json.loads(stdout.decode("utf-8"))
    if SCHEMA:
        import jsonschema
        with open(SCHEMA, encoding="utf-8") as f:
            jsonschema.validate(doc, json.load(f))
    return doc


class Codes(LintTest):
    def test_every_kind_has_its_code_line_and_severity(self):
        seen = set()
        for code, line, data in KINDS:
            with self.subTest(code=code, line=line):
                self.put("k.eds", data)
                r = run(["--no-log", "--format=gcc", "k.eds"], self.dir)
                found = gcc_findings(r.stdout)
                severity = "warning" if code.startswith("W") else "error"
                self.assertIn(("k.eds", line, severity, code), found, r.stdout.decode())
                # No finding of the check is left without a kind.
                self.assertFalse([f for f in found if f[3] in ("E000", "W000")], found)
                seen.add(code)
        # The table above covers every rule the program knows.
        self.put("k.eds", GOOD)
        rules = sarif_of(run(["--format=sarif", "k.eds"], self.dir).stdout)
        ids = [rule["id"] for rule in rules["runs"][0]["tool"]["driver"]["rules"]]
        self.assertEqual(sorted(ids), sorted(seen))
        self.assertEqual(len(ids), len(set(ids)))

    def test_the_manual_and_the_readme_list_every_code(self):
        self.put("k.eds", GOOD)
        doc = sarif_of(run(["--format=sarif", "k.eds"], self.dir).stdout)
        rules = doc["runs"][0]["tool"]["driver"]["rules"]
        root = os.environ["ECK_SOURCE_DIR"]
        with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        man = subprocess.run(["man", "-l", os.path.join(root, "man", "eck-lint.1")],
                             env={**os.environ, "MANPAGER": "cat", "MANWIDTH": "200",
                                  "LC_ALL": "C.UTF-8"},
                             capture_output=True, check=True).stdout.decode("utf-8")
        man = " ".join(man.split())
        for rule in rules:
            with self.subTest(code=rule["id"]):
                text = rule["shortDescription"]["text"]
                row = f"| {rule['id']} | {rule['defaultConfiguration']['level']} | {text} |"
                self.assertTrue(row in readme, "README.md lacks " + row)
                self.assertTrue(rule["id"] in man, "eck-lint.1 lacks " + rule["id"])
                self.assertTrue(" ".join(text.split()) in man, "eck-lint.1 lacks " + text)


class Formats(LintTest):
    """A line finding, a warning, a problem count finding, a file with no
    findings and a path that cannot be read, in each format."""

    FILES = ["a.eds", "s.eds", "c.eds", "g.eds", "missing.eds"]

    def setUp(self):
        super().setUp()
        self.put("a.eds", EMPTY_QUESTION)
        self.put("s.eds", SURPLUS)
        self.put("c.eds", SHORT)
        self.put("g.eds", GOOD)

    def test_gcc_lines_as_vim_reads_them(self):
        r = run(["--no-log", "--format=gcc", *self.FILES], self.dir)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"eck-lint: missing.eds: No such file or directory", r.stderr)
        out = os.path.join(self.dir, "out.txt")
        with open(out, "wb") as f:
            f.write(r.stdout)
        script = os.path.join(self.dir, "qf.vim")
        entries = 'map(getqflist(), {_, e -> [bufname(e.bufnr), e.lnum, e.col, e.type, e.text]})'
        with open(script, "w") as f:
            f.write(f"cgetfile {out}\n"
                    f"call writefile([json_encode({entries})], '{self.dir}/default.json')\n"
                    "set errorformat=%f:%l:%c:\\ %t%*[^:]:\\ %m\n"
                    f"cgetfile {out}\n"
                    f"call writefile([json_encode({entries})], '{self.dir}/typed.json')\n"
                    "qa!\n")
        subprocess.run(["vim", "-es", "-u", "NONE", "-i", "NONE", "-N", "-S", script],
                       cwd=self.dir, env={**os.environ, "LC_ALL": "C.UTF-8"}, check=True,
                       timeout=60)
        with open(os.path.join(self.dir, "default.json"), encoding="utf-8") as f:
            default = json.load(f)
        with open(os.path.join(self.dir, "typed.json"), encoding="utf-8") as f:
            typed = json.load(f)
        self.assertEqual([e[:3] for e in default], [
            ["a.eds", 6, 1], ["s.eds", 10, 1], ["s.eds", 10, 1], ["c.eds", 2, 1], ["c.eds", 2, 1]])
        self.assertEqual(default[0][4], " error: 設問行が空行です [E502]")
        self.assertEqual([(e[3], e[4]) for e in typed], [
            ("e", "設問行が空行です [E502]"),
            ("w", "データ末の不要な行があります。 [W301]"),
            ("w", "データ末の不要な改行マークが原因のこともある [W302]"),
            ("e", "データ情報が実際の問題数より多い。 [E301]"),
            ("e", "1 が実際の問題数です。 [E303]")])

    def test_gcc_lines_as_the_readmes_vs_code_matcher_reads_them(self):
        with open(os.path.join(os.environ["ECK_SOURCE_DIR"], "README.md"), encoding="utf-8") as f:
            readme = f.read()
        block = readme[readme.index("```json", readme.index("**VS Code**")) + 7:]
        task = json.loads(block[:block.index("```")])["tasks"][0]
        matcher = task["problemMatcher"]
        pattern = matcher["pattern"]
        self.assertIn("--format=gcc", task["command"])
        r = run(["--no-log", "--format=gcc", *self.FILES], self.dir)
        got = []
        for line in r.stdout.decode("utf-8").splitlines():
            m = re.match(pattern["regexp"], line)
            self.assertTrue(m, line)
            got.append((m[pattern["file"]], int(m[pattern["line"]]), m[pattern["severity"]], m[pattern["code"]],
                        m[pattern["message"]]))
        self.assertEqual(got, [
            ("a.eds", 6, "error", "E502", "設問行が空行です"),
            ("s.eds", 10, "warning", "W301", "データ末の不要な行があります。"),
            ("s.eds", 10, "warning", "W302", "データ末の不要な改行マークが原因のこともある"),
            ("c.eds", 2, "error", "E301", "データ情報が実際の問題数より多い。"),
            ("c.eds", 2, "error", "E303", "1 が実際の問題数です。")])

    def test_github_workflow_commands(self):
        # A name with every character the properties escape.
        odd = "50%,a:b.eds"
        self.put(odd, EMPTY_QUESTION)
        r = run(["--no-log", "--format=github", *["./" + f for f in self.FILES], odd], self.dir)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stdout.decode("utf-8").splitlines(), [
            "::error file=a.eds,line=6,title=E502::設問行が空行です",
            "::warning file=s.eds,line=10,title=W301::データ末の不要な行があります。",
            "::warning file=s.eds,line=10,title=W302::データ末の不要な改行マークが原因のこともある",
            "::error file=c.eds,line=2,title=E301::データ情報が実際の問題数より多い。",
            "::error file=c.eds,line=2,title=E303::1 が実際の問題数です。",
            "::error file=missing.eds,title=eck-lint::No such file or directory",
            "::error file=50%25%2Ca%3Ab.eds,line=6,title=E502::設問行が空行です",
        ])

    def test_sarif_is_valid_and_its_results_name_its_rules(self):
        r = run(["--no-log", "--format=sarif", *self.FILES], self.dir)
        self.assertEqual(r.returncode, 2)
        self.assertTrue(SCHEMA, "SARIF_SCHEMA names the schema")
        doc = sarif_of(r.stdout)
        run0 = doc["runs"][0]
        rules = run0["tool"]["driver"]["rules"]
        got = []
        for res in run0["results"]:
            rule = rules[res["ruleIndex"]]
            self.assertEqual(rule["id"], res["ruleId"])
            self.assertEqual(rule["defaultConfiguration"]["level"], res["level"])
            loc = res["locations"][0]["physicalLocation"]
            got.append((loc["artifactLocation"]["uri"], loc["region"]["startLine"], res["ruleId"],
                        res["message"]["text"]))
        self.assertEqual(got, [("a.eds", 6, "E502", "設問行が空行です"),
                               ("s.eds", 10, "W301", "データ末の不要な行があります。"),
                               ("s.eds", 10, "W302", "データ末の不要な改行マークが原因のこともある"),
                               ("c.eds", 2, "E301", "データ情報が実際の問題数より多い。"),
                               ("c.eds", 2, "E303", "1 が実際の問題数です。")])
        invocation = run0["invocations"][0]
        self.assertFalse(invocation["executionSuccessful"])
        self.assertEqual([n["message"]["text"] for n in invocation["toolExecutionNotifications"]],
                         ["missing.eds: No such file or directory"])

    def test_spellings_of_the_current_directory_give_relative_names(self):
        # Each argument with the name every format must give for its one
        # file; a "." followed by several slashes is still the current
        # directory, never the root.
        self.put("sub/p.eds", EMPTY_QUESTION)
        cases = [(".//a.eds", "a.eds"), ("././a.eds", "a.eds"), ("./././/a.eds", "a.eds"),
                 (".//sub/p.eds", "sub/p.eds"), (".//sub", "sub/p.eds"), ("././/sub/", "sub/p.eds")]
        for arg, name in cases:
            with self.subTest(arg=arg):
                shown = {}
                for fmt in ("text", "gcc", "github", "sarif", "json"):
                    r = run(["--no-log", "--format=" + fmt, arg], self.dir)
                    self.assertEqual(r.returncode, 1, r.stderr)
                    out = r.stdout.decode("utf-8")
                    if fmt in ("text", "gcc"):
                        shown[fmt] = out.splitlines()[0].split(":")[0]
                    elif fmt == "github":
                        shown[fmt] = out.split("file=")[1].split(",")[0]
                    elif fmt == "sarif":
                        loc = sarif_of(r.stdout)["runs"][0]["results"][0]["locations"][0]
                        shown[fmt] = loc["physicalLocation"]["artifactLocation"]["uri"]
                    else:
                        shown[fmt] = json.loads(out)["files"][0]["path"]
                for fmt, path in shown.items():
                    self.assertFalse(path.startswith("/"), (fmt, path))
                # The formats for tools name the file from the top; the others
                # as it was named.
                self.assertEqual((shown["github"], shown["sarif"]), (name, name))
                for fmt in ("text", "gcc", "json"):
                    self.assertTrue(shown[fmt].endswith(name), (fmt, shown[fmt]))
                    self.assertEqual(os.path.realpath(os.path.join(self.dir, shown[fmt])),
                                     os.path.realpath(os.path.join(self.dir, name)))

    def test_output_file(self):
        report = os.path.join(self.dir, "out", "report.sarif")
        os.mkdir(os.path.dirname(report))
        r = run(["--no-log", "--format=sarif", "-o", report, "a.eds"], self.dir)
        self.assertEqual((r.returncode, r.stdout), (1, b""))
        with open(report, "rb") as f:
            self.assertEqual(sarif_of(f.read())["runs"][0]["results"][0]["ruleId"], "E502")
        r = run(["--no-log", "--output=nowhere/x.txt", "a.eds"], self.dir)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"nowhere/x.txt: No such file or directory", r.stderr)
        # A report is never written over a data file it checks, however named.
        os.symlink("a.eds", os.path.join(self.dir, "link.txt"))
        for out, args in (("a.eds", ["a.eds"]), ("link.txt", ["."]), ("./a.eds", ["a.eds", "c.eds"])):
            with self.subTest(out=out, args=args):
                r = run(["--no-log", "-o", out, *args], self.dir)
                self.assertEqual(r.returncode, 2)
                self.assertIn(b"is a data file to check", r.stderr)
                with open(os.path.join(self.dir, "a.eds"), "rb") as f:
                    self.assertEqual(f.read(), EMPTY_QUESTION)
        # A report named as a log the run would write keeps the report; that
        # log is not written, which fails the run.
        r = run(["-o", "a.log", "a.eds"], self.dir)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"eck-lint: a.eds: no log written: its name is the report's", r.stderr)
        with open(os.path.join(self.dir, "a.log"), "rb") as f:
            self.assertEqual(f.read(), run(["--no-log", "a.eds"], self.dir).stdout)


class Encodings(LintTest):
    def test_output_in_each_encoding(self):
        self.put("f.eds", EMPTY_QUESTION)
        locales = tempfile.mkdtemp(prefix="eck-locales.")
        self.addCleanup(shutil.rmtree, locales, True)
        for charmap, name in (("EUC-JP", "ja_JP.EUC-JP"), ("SHIFT_JIS", "ja_JP.SJIS")):
            subprocess.run(["localedef", "--no-warnings=ascii", "-i", "ja_JP", "-f", charmap,
                            os.path.join(locales, name)], check=True, capture_output=True)
        finding = "f.eds:6: 行　設問行が空行です\n"
        euc = {"LC_ALL": "ja_JP.EUC-JP", "LOCPATH": locales}
        sjis = {"LC_ALL": "ja_JP.SJIS", "LOCPATH": locales}
        cases = [
            ("Shift-JIS", sjis, [], "cp932"),
            ("Shift-JIS, asked for EUC-JP", sjis, ["--encoding=euc-jp"], "euc-jp"),
            ("env -i", None, [], "utf-8"),
            ("C.UTF-8", {"LC_ALL": "", "LANG": "C.UTF-8"}, [], "utf-8"),
            ("POSIX", {"LC_ALL": "POSIX"}, [], "utf-8"),
            ("EUC-JP", euc, [], "euc-jp"),
            ("EUC-JP, asked for UTF-8", euc, ["--encoding=utf-8"], "utf-8"),
            ("UTF-8, asked for Shift-JIS", {}, ["--encoding=shift-jis"], "cp932"),
            ("UTF-8, asked for EUC-JP", {}, ["--encoding", "euc-jp"], "euc-jp"),
            ("EUC-JP, asked for the locale", euc, ["--encoding=utf-8", "--encoding=locale"], "euc-jp"),
        ]
        for name, env, args, codec in cases:
            with self.subTest(name):
                cmd = [ECK_LINT, "--no-log", *args, "f.eds"]
                if env is None:
                    r = subprocess.run(["env", "-i", *cmd], cwd=self.dir, capture_output=True)
                else:
                    r = run(cmd[1:], self.dir, env)
                self.assertEqual(r.stdout, (finding + "f.eds: 1 error, checked up to line 10\n")
                                 .encode(codec))
        # The formats for programs are UTF-8 whatever the locale says.
        for fmt in ("json", "sarif", "github"):
            with self.subTest(fmt):
                r = run(["--no-log", "--format=" + fmt, "--encoding=shift-jis", "f.eds"], self.dir, euc)
                self.assertIn("設問行が空行です".encode("utf-8"), r.stdout)


class Paths(LintTest):
    def tree(self):
        self.put("d/b.eds", EMPTY_QUESTION)
        self.put("d/a.eds", GOOD)
        self.put("d/sub/z/c.eds", EMPTY_QUESTION)
        self.put("d/sub/y.eds", EMPTY_QUESTION)
        self.put("d/.hidden/h.eds", EMPTY_QUESTION)
        self.put("outside/o.eds", EMPTY_QUESTION)
        os.symlink(os.path.join(self.dir, "outside"), os.path.join(self.dir, "d", "link"))

    def paths(self, r):
        return [f["path"] for f in json.loads(r.stdout)["files"]]

    def test_recursive_in_a_stable_order_without_links(self):
        self.tree()
        for flag in ("-r", "--recursive"):
            r = run(["--no-log", "--format=json", flag, "d"], self.dir)
            self.assertEqual(r.returncode, 1, r.stderr)
            self.assertEqual(self.paths(r), ["d/a.eds", "d/b.eds", "d/sub/y.eds", "d/sub/z/c.eds"])
            self.assertNotIn(b"-r checks", r.stderr)

    def test_without_recursive_a_notice_names_the_option(self):
        self.tree()
        r = run(["--no-log", "--format=json", "d"], self.dir)
        self.assertEqual(self.paths(r), ["d/a.eds", "d/b.eds"])
        self.assertIn(b"eck-lint: d: its subdirectories hold data files too; -r checks them\n",
                      r.stderr)
        # The current directory, checked when no path is named, is not
        # searched below.
        r = run(["--no-log"], os.path.join(self.dir, "d"))
        self.assertNotIn(b"-r checks", r.stderr)
        # Only data files below count: a link to a directory holding some,
        # or a hidden directory, is never entered.
        self.put("e/x.eds", GOOD)
        self.put("e/.hidden/h.eds", GOOD)
        os.symlink(os.path.join(self.dir, "outside"), os.path.join(self.dir, "e", "link"))
        os.makedirs(os.path.join(self.dir, "e", "empty", "deeper"))
        r = run(["--no-log", "e"], self.dir)
        self.assertEqual((r.returncode, r.stderr), (0, b""))

    def test_a_path_with_no_data_file_is_an_error(self):
        os.mkdir(os.path.join(self.dir, "empty"))
        self.put("good.eds", GOOD)
        self.put("only_below/sub/x.eds", GOOD)
        cases = [
            (["empty"], "eck-lint: empty: no data file (*.eds) here"),
            (["missing.eds"], "eck-lint: missing.eds: No such file or directory"),
            (["empty", "good.eds"], "eck-lint: empty: no data file (*.eds) here"),
            (["only_below"], "eck-lint: only_below: no data file (*.eds) here"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = run(["--no-log", *args], self.dir)
                self.assertEqual(r.returncode, 2)
                self.assertIn(message, r.stderr.decode())
        # The current directory, named by no path, may hold none.
        r = run([], os.path.join(self.dir, "empty"))
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))

    def test_standard_input(self):
        cases = [
            ([], EMPTY_QUESTION, "<stdin>:6: 行　設問行が空行です", 1),
            (["--stdin-filename=drills/x.eds"], EMPTY_QUESTION, "drills/x.eds:6: 行　設問行が空行です", 1),
            (["--stdin-filename", "y.eds"], GOOD, None, 0),
        ]
        for args, data, first, status in cases:
            with self.subTest(args=args):
                r = subprocess.run([ECK_LINT, *args, "-"], input=data, cwd=self.dir,
                                   capture_output=True, env={**os.environ, "LC_ALL": "C.UTF-8"})
                self.assertEqual(r.returncode, status, r.stderr)
                lines = r.stdout.decode().splitlines()
                self.assertEqual(lines[0] if lines else None, first)
                self.assertEqual(os.listdir(self.dir), [], "a log or another file was written")
        # Among other paths, in its place; named twice, refused.
        self.put("a.eds", GOOD)
        r = subprocess.run([ECK_LINT, "--format=json", "a.eds", "-"], input=SHORT, cwd=self.dir,
                           capture_output=True)
        self.assertEqual(self.paths(r), ["a.eds", "<stdin>"])
        r = subprocess.run([ECK_LINT, "-", "-"], input=GOOD, cwd=self.dir, capture_output=True)
        self.assertEqual(r.returncode, 2)

    def test_strict_counts_warnings(self):
        self.put("s.eds", SURPLUS)
        self.put("g.eds", GOOD)
        self.assertEqual(run(["--no-log", "s.eds", "g.eds"], self.dir).returncode, 0)
        self.assertEqual(run(["--no-log", "--strict", "s.eds", "g.eds"], self.dir).returncode, 1)
        self.assertEqual(run(["--no-log", "--strict", "g.eds"], self.dir).returncode, 0)

    def test_utf8_warning_gives_a_command_that_mends_the_file(self):
        utf8 = ("果物の単語\n果物 1\n1\n果物\n0 0\nりんごは？\napple orange\n@apple\n説明\n").encode("utf-8")
        name = "it's -x.eds"
        self.put(name, utf8)
        r = run(["--no-log", "--format=gcc", "--", name], self.dir)
        line = r.stdout.decode().splitlines()[0]
        self.assertTrue(line.startswith(f"{name}:1:1: warning: the file is UTF-8, not Shift-JIS"), line)
        self.assertTrue(line.endswith(" [W001]"), line)
        command = line[line.index("eck-edit "):-len(" [W001]")]
        # The name is one quoted word in the command.
        self.assertIn(shlex.quote(name).replace("'\"'\"'", "'\\''"), command)
        r = run(["--no-log", "--strict", "--", name], self.dir)
        self.assertEqual(r.returncode, 1)
        self.assertIn("warning: the file is UTF-8", r.stderr.decode())
        # eck-edit stands beside eck-lint, as an install puts them.
        env = dict(os.environ, PATH=os.path.dirname(ECK_LINT) + os.pathsep + os.environ["PATH"])
        # A character with no Shift-JIS form: nothing is written, the file stays
        # whole as it was (a bare iconv left it cut at that character).
        cut = utf8.replace("説明".encode(), "café".encode())
        self.put("cafe.eds", cut)
        other = run(["--no-log", "--format=gcc", "cafe.eds"], self.dir).stdout.decode().splitlines()[0]
        r = subprocess.run(["sh", "-c", other[other.index("eck-edit "):-len(" [W001]")]], cwd=self.dir,
                           env=env, capture_output=True)
        self.assertEqual(r.returncode, 1)
        self.assertIn("line 9, column 4", r.stderr.decode())
        with open(os.path.join(self.dir, "cafe.eds"), "rb") as f:
            self.assertEqual(f.read(), cut)
        subprocess.run(["sh", "-c", command], cwd=self.dir, env=env, check=True)
        with open(os.path.join(self.dir, name), "rb") as f:
            self.assertEqual(f.read(), utf8.decode("utf-8").encode("cp932"))
        r = run(["--no-log", "--format=json", "--strict", "--", name], self.dir)
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertFalse(json.loads(r.stdout)["files"][0]["not_shift_jis"])

    def test_gnu_option_forms(self):
        self.put("a.eds", EMPTY_QUESTION)
        self.put("b.eds", GOOD)
        want = run(["--no-log", "--format=json", "-j1", "a.eds", "b.eds"], self.dir).stdout
        for args in (["--jobs", "2", "--format=json"], ["-qj2", "--format=json"],
                     ["--form=json"], ["--format", "json"], ["a.eds", "--format", "json", "-j", "2"]):
            with self.subTest(args=args):
                r = run(["--no-log", *args, "a.eds", "b.eds"] if "a.eds" not in args
                        else ["--no-log", *args, "b.eds"], self.dir)
                self.assertEqual((r.returncode, r.stdout), (1, want), r.stderr)

    def test_a_large_job_count_is_held_to_the_bound_and_said_once(self):
        for i in range(3):
            self.put("f%d.eds" % i, EMPTY_QUESTION)
        r = run(["--no-log", "-j100000", "."], self.dir)
        self.assertEqual(r.returncode, 1)
        notices = [l for l in r.stderr.decode().splitlines() if "-j 100000" in l]
        self.assertEqual(len(notices), 1, r.stderr)

    @unittest.skipIf(len(os.sched_getaffinity(0)) < 3, "needs three processors to hold it to two")
    def test_default_workers_follow_the_affinity(self):
        # Held to two processors, as taskset does, the run has at most its
        # own thread and two workers, however many processors the machine has.
        for i in range(3000):
            self.put("many/f%04d.eds" % i, EMPTY_QUESTION)
        two = sorted(os.sched_getaffinity(0))[:2]
        env = {**os.environ, "LC_ALL": "C.UTF-8"}
        p = subprocess.Popen([ECK_LINT, "--no-log", "-q", "many"], cwd=self.dir, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             preexec_fn=lambda: os.sched_setaffinity(0, two))
        most = 0
        while p.poll() is None:
            try:
                most = max(most, len(os.listdir(f"/proc/{p.pid}/task")))
            except FileNotFoundError:
                break
        p.wait()
        self.assertEqual(p.returncode, 1)
        self.assertGreater(most, 0)
        self.assertLessEqual(most, 3)

    def test_summary_on_the_error_stream(self):
        self.put("a.eds", EMPTY_QUESTION)
        self.put("s.eds", SURPLUS)
        self.put("g.eds", GOOD)
        r = run(["--no-log", "."], self.dir)
        self.assertEqual(r.stderr.decode().splitlines()[-1],
                         "eck-lint: 3 files checked, 1 with errors, 1 error, 2 warnings")
        self.assertNotIn(b"files checked", r.stdout)
        r = run(["--no-log", "a.eds"], self.dir)
        self.assertEqual(r.stderr, b"")
        r = run(["--no-log", "a.eds", "missing.eds"], self.dir)
        self.assertEqual(r.stderr.decode().splitlines()[-1],
                         "eck-lint: 1 file checked, 1 with errors, 1 error, 0 warnings, 1 path not checked")


if __name__ == "__main__":
    unittest.main(verbosity=2)
