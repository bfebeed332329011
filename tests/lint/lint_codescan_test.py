#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""eck-lint in CI as GitHub takes it: the workflow commands read by a port
of the runner's parser, the step summary and the notice beyond what the
runner shows, SARIF for code scanning (the schema, the SARIF multitool with
its GitHub rules, the checks of GitHub's own rules below, fingerprints), and
the choice of what is reported with --select and --ignore."""

import json
import os
import re
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lint_cli_test import (EMPTY_QUESTION, GOOD, SHORT, SURPLUS, LintTest,  # noqa: E402
                           data_file, record, run)

SCHEMA = os.environ.get("SARIF_SCHEMA", "")
MULTITOOL = os.environ.get("SARIF_MULTITOOL", "")
UTF8 = ("果物の単語\n果物 1\n1\n果物\n0 0\n問\napple\n@apple\n説明\n").encode("utf-8")


# The runner's reading of a workflow command, ported: the line decoded as
# UTF-8, the properties parted at commas and each value un-escaped by
# replacing each escape in turn, as the runner does.
PROPERTY_ESCAPES = [("\r", "%0D"), ("\n", "%0A"), (":", "%3A"), (",", "%2C"), ("%", "%25")]
DATA_ESCAPES = [("\r", "%0D"), ("\n", "%0A"), ("%", "%25")]


def unescape(text, escapes):
    for token, replacement in escapes:
        text = text.replace(replacement, token)
    return text


def runner_command(raw):
    """(command, properties, data) of one output line, None when the runner
    takes it for no command."""
    message = raw.decode("utf-8", errors="replace").lstrip()
    if not message.startswith("::"):
        return None
    end = message.find("::", 2)
    if end < 0:
        return None
    info = message[2:end]
    space = info.find(" ")
    name = info if space < 0 else info[:space]
    props = {}
    if space > 0:
        for prop in [p for p in info[space + 1:].strip().split(",") if p]:
            pair = [x for x in prop.split("=", 1) if x]
            if len(pair) == 2:
                props[pair[0].lower()] = unescape(pair[1], PROPERTY_ESCAPES)
    return name, props, unescape(message[end + 2:], DATA_ESCAPES)


def annotations(stdout):
    return [c for c in (runner_command(line) for line in stdout.split(b"\n")) if c]


def multitool_findings(path):
    """The errors and warnings sarif-multitool reports on a log, with its
    GitHub rules."""
    r = subprocess.run([MULTITOOL, "validate", "--rule-kind", "Sarif;Gh;Ghas", path],
                       capture_output=True, timeout=120, env={**os.environ, "DOTNET_CLI_TELEMETRY_OPTOUT": "1"})
    out = r.stdout.decode("utf-8", errors="replace")
    if "Done." not in out:
        raise AssertionError("sarif-multitool did not run: " + out + r.stderr.decode(errors="replace"))
    return [line for line in out.splitlines() if re.search(r": (error|warning) [A-Z]+[0-9]+:", line)]


def github_rule_faults(doc):
    """What code scanning refuses or treats badly in a log, by GitHub's
    rules for uploads: every result with a rule, a message, a location with
    a file and a region with a start line, and partial fingerprints; every
    rule with short and full descriptions and help; a location that is an
    absolute file URI only with the checkout path (the working directory)
    given; a relative one only with a base that the run defines."""
    faults = []
    run0 = doc["runs"][0]
    driver = run0["tool"]["driver"]
    for key in ("name", "semanticVersion", "informationUri"):
        if not driver.get(key):
            faults.append("tool." + key)
    for rule in driver["rules"]:
        for key in ("name", "shortDescription", "fullDescription", "help"):
            if key not in rule:
                faults.append(f"rule {rule['id']} lacks {key}")
        if not rule.get("help", {}).get("markdown") or not rule.get("properties", {}).get("tags"):
            faults.append(f"rule {rule['id']} lacks help.markdown or tags")
    work = run0.get("invocations", [{}])[0].get("workingDirectory", {}).get("uri", "")
    bases = run0.get("originalUriBaseIds", {})
    for i, res in enumerate(run0["results"]):
        if not res.get("ruleId") or not res.get("message", {}).get("text"):
            faults.append(f"result {i} lacks ruleId or message")
        if not res.get("partialFingerprints"):
            faults.append(f"result {i} lacks partialFingerprints")
        locs = res.get("locations") or []
        if not locs:
            faults.append(f"result {i} has no location")
            continue
        loc = locs[0]["physicalLocation"]
        art = loc["artifactLocation"]
        uri = art.get("uri", "")
        region = loc.get("region", {})
        if "startLine" not in region or "endLine" not in region or "endColumn" not in region:
            faults.append(f"result {i}: region {region}")
        if uri.startswith("file:"):
            if not work:
                faults.append(f"result {i}: absolute {uri} with no checkout path")
        elif art.get("uriBaseId") not in bases:
            faults.append(f"result {i}: relative {uri} with no base the run defines")
    return faults


def line_fingerprint_of_nothing(code):
    """The hash eck-lint gives a finding whose line text is empty."""
    h = 0xcbf29ce484222325
    for b in code.encode() + b"\0":
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


class GithubCommands(LintTest):
    def test_names_reach_the_runner_as_they_are(self):
        names = ["cr\rx.eds", "lf\nx.eds", "50%.eds", "a,b.eds", "a:b.eds", "%0A.eds", "%25,%3A.eds",
                 "ドリル.eds"]
        for name in names:
            self.put(name, EMPTY_QUESTION)
        raw = b"x\xff.eds"
        self.put(raw, EMPTY_QUESTION)
        r = run(["--no-log", "--format=github", "--", *names, os.fsdecode(raw)], self.dir)
        self.assertEqual(r.returncode, 1, r.stderr)
        got = annotations(r.stdout)
        self.assertEqual(len(got), len(names) + 1, r.stdout)
        for name, (command, props, data) in zip(names, got):
            with self.subTest(name=name):
                self.assertEqual(command, "error")
                self.assertEqual(props, {"file": name, "line": "6", "title": "E502"})
                self.assertEqual(data, "設問行が空行です")
        # A byte that is no UTF-8 cannot reach the runner as it is: the runner
        # has the name's percent-encoded form, which decodes to its bytes.
        command, props, _ = got[-1]
        self.assertEqual(props["file"], "x%FF.eds")
        self.assertEqual(urllib.parse.unquote_to_bytes(props["file"]), raw)

    def test_summary_and_notice_beyond_what_the_runner_shows(self):
        # 13 errors and 12 warnings: more of each than a step shows.
        for i in range(13):
            self.put(f"e{i:02}.eds", EMPTY_QUESTION)
        for i in range(12):
            self.put(f"w{i:02}.eds", SURPLUS)
        summary = os.path.join(self.dir, "summary.md")
        with open(summary, "w", encoding="utf-8") as f:
            f.write("earlier step output\n")
        r = run(["--no-log", "--format=github", "."], self.dir, {"GITHUB_STEP_SUMMARY": summary})
        self.assertEqual(r.returncode, 1, r.stderr)
        got = annotations(r.stdout)
        notices = [c for c in got if c[0] == "notice"]
        self.assertEqual(len(notices), 1, r.stdout)
        self.assertIn("13 errors and 24 warnings", notices[0][2])
        self.assertIn("the step summary lists them all", notices[0][2])
        self.assertEqual(len([c for c in got if c[0] == "error"]), 13)
        self.assertEqual(len([c for c in got if c[0] == "warning"]), 24)
        with open(summary, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("earlier step output\n### eck-lint: 13 errors and 24 warnings\n"), text)
        rows = [line for line in text.splitlines() if line.startswith("| ") and "eds" in line]
        self.assertEqual(len(rows), 37)
        self.assertEqual(rows[0], "| e00.eds | 6 | E502 | error | 設問行が空行です |")
        self.assertEqual(rows[-1], "| w11.eds | 10 | W302 | warning | データ末の不要な改行マークが原因のこともある |")
        # Ten of each fit: no notice, and without a summary none is written.
        r = run(["--no-log", "--format=github", "e00.eds", "w00.eds"], self.dir)
        self.assertFalse([c for c in annotations(r.stdout) if c[0] == "notice"])

    def test_markdown_of_a_name_shows_it_as_it_is(self):
        name = "a|b*_c_`<i>.eds"
        self.put(name, EMPTY_QUESTION)
        summary = os.path.join(self.dir, "summary.md")
        run(["--no-log", "--format=github", "--", name], self.dir, {"GITHUB_STEP_SUMMARY": summary})
        with open(summary, encoding="utf-8") as f:
            row = [line for line in f.read().splitlines() if "E502" in line][0]
        self.assertEqual(row, r"| a\|b\*\_c\_\`\<i\>.eds | 6 | E502 | error | 設問行が空行です |")

    def test_a_summary_that_cannot_be_written_fails_the_run(self):
        self.put("g.eds", GOOD)
        r = run(["--no-log", "--format=github", "g.eds"], self.dir,
                {"GITHUB_STEP_SUMMARY": os.path.join(self.dir, "no", "such", "file")})
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"cannot write the step summary", r.stderr)


class SarifForCodeScanning(LintTest):
    def setUp(self):
        super().setUp()
        self.put("src/a.eds", EMPTY_QUESTION)
        self.put("src/s.eds", SURPLUS)
        self.put("src/c.eds", SHORT)
        self.put("src/u.eds", UTF8)

    def sarif(self, args, cwd=None):
        r = run(["--no-log", "--format=sarif", *args], cwd or self.dir)
        self.assertEqual(r.returncode, 1, r.stderr)
        path = os.path.join(self.dir, "out.sarif")
        with open(path, "wb") as f:
            f.write(r.stdout)
        doc = json.loads(r.stdout)
        if SCHEMA:
            import jsonschema
            with open(SCHEMA, encoding="utf-8") as f:
                jsonschema.validate(doc, json.load(f))
        return doc, path

    def test_absolute_and_relative_paths_give_logs_code_scanning_takes(self):
        self.assertTrue(SCHEMA, "SARIF_SCHEMA names the schema")
        self.assertTrue(MULTITOOL and os.access(MULTITOOL, os.X_OK),
                        "sarif-multitool is not installed: npm ci in tests/lint/sarif (./dev test does)")
        outside = self.put("elsewhere/o.eds", EMPTY_QUESTION)
        cases = [
            ("relative", ["src"], None),
            ("absolute, below the working directory", [os.path.join(self.dir, "src")], None),
            ("absolute, outside it", [os.path.join(self.dir, "src"), os.fsdecode(outside)],
             os.path.join(self.dir, "src")),
        ]
        for name, args, cwd in cases:
            with self.subTest(name):
                doc, path = self.sarif(args, cwd)
                self.assertEqual(github_rule_faults(doc), [])
                self.assertEqual(multitool_findings(path), [])
                run0 = doc["runs"][0]
                work = "file://" + urllib.parse.quote(cwd or self.dir) + "/"
                self.assertEqual(run0["invocations"][0]["workingDirectory"]["uri"], work)
                self.assertEqual(run0["originalUriBaseIds"]["%SRCROOT%"]["uri"], work)
                uris = [r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] for r in run0["results"]]
                if cwd is None:
                    self.assertEqual(sorted(set(uris)), ["src/a.eds", "src/c.eds", "src/s.eds", "src/u.eds"])
                else:
                    # Only a file outside the working directory is named
                    # by an absolute URI.
                    self.assertEqual(sorted(set(uris)), ["a.eds", "c.eds", "file://" + urllib.parse.quote(
                        os.fsdecode(outside)), "s.eds", "u.eds"])
        # The checks above fail a log that lacks what they look for.
        doc, path = self.sarif([os.path.join(self.dir, "src")])
        del doc["runs"][0]["invocations"][0]["workingDirectory"]
        doc["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"] = {
            "uri": "file:///elsewhere/a.eds"}
        del doc["runs"][0]["tool"]["driver"]["rules"][0]["help"]
        self.assertEqual(len(github_rule_faults(doc)), 3, github_rule_faults(doc))
        with open(path, "w", encoding="utf-8") as f:
            json.dump(doc, f)
        self.assertTrue([f for f in multitool_findings(path) if "GH2012" in f])

    def test_regions_end_at_the_end_of_the_line(self):
        doc, _ = self.sarif(["src/a.eds", "src/c.eds"])
        regions = {(r["ruleId"], json.dumps(r["locations"][0]["physicalLocation"]["region"], sort_keys=True))
                   for r in doc["runs"][0]["results"]}
        # Line 6 is empty; line 2 of c.eds is "果物 2", four characters.
        self.assertEqual(regions, {
            ("E502", '{"endColumn": 1, "endLine": 6, "startColumn": 1, "startLine": 6}'),
            ("E301", '{"endColumn": 5, "endLine": 2, "startColumn": 1, "startLine": 2}'),
            ("E303", '{"endColumn": 5, "endLine": 2, "startColumn": 1, "startLine": 2}')})

    def test_fingerprints_follow_the_finding_and_its_line_text(self):
        def prints(doc):
            return [(r["ruleId"], r["locations"][0]["physicalLocation"]["region"]["startLine"],
                     r["partialFingerprints"]["eckLineHash/v1"]) for r in doc["runs"][0]["results"]]

        # Two records whose question lines are alike (empty), the first
        # with an explanation line too long.
        two = [record(question="", about="x" * 69), record(question="")]
        self.put("f.eds", data_file(records=two))
        first = prints(self.sarif(["f.eds"])[0])
        self.assertEqual(first, prints(self.sarif(["f.eds"])[0]), "not stable across runs")
        codes = [(c, line) for c, line, _ in first]
        self.assertIn(("E801", 9), codes)
        self.assertIn(("E502", 6), codes)
        self.assertIn(("E502", 11), codes)
        by = {(c, line): fp for c, line, fp in first}
        # The same code on lines of the same text: one hash, told apart by
        # their order.
        self.assertEqual(by[("E502", 6)].split(":")[0], by[("E502", 11)].split(":")[0])
        self.assertEqual((by[("E502", 6)].split(":")[1], by[("E502", 11)].split(":")[1]), ("1", "2"))
        # Another text on line 9: its finding changes, the others stay.
        two[0] = record(question="", about="y" * 69)
        self.put("f.eds", data_file(records=two))
        again = {(c, line): fp for c, line, fp in prints(self.sarif(["f.eds"])[0])}
        self.assertNotEqual(again[("E801", 9)], by[("E801", 9)])
        self.assertEqual(again[("E502", 6)], by[("E502", 6)])
        self.assertEqual(again[("E502", 11)], by[("E502", 11)])
        # A file too large to be held whole is read again for its line
        # texts: its finding on line 2 has the hash of the same finding on
        # the same line of a small file.
        small = data_file(problems=1, records=[record()] * 2)
        large = data_file(problems=1, records=[record(about="x" * 60)] * 20000)
        self.assertGreater(len(large), 1 << 20)
        hashes = []
        for name, data in (("small.eds", small), ("large.eds", large)):
            self.put(name, data)
            found = {c: fp for c, line, fp in prints(self.sarif([name])[0])}
            hashes.append(found["E302"].split(":")[0])
        self.assertEqual(hashes[0], hashes[1])
        self.assertNotEqual(hashes[0], line_fingerprint_of_nothing("E302"))


class Selection(LintTest):
    def setUp(self):
        super().setUp()
        self.put("a.eds", EMPTY_QUESTION)   # E502
        self.put("s.eds", SURPLUS)          # W301, W302
        self.put("c.eds", SHORT)            # E301, E303
        self.put("u.eds", UTF8)             # W001

    def codes(self, args, fmt="gcc"):
        r = run(["--no-log", "--format=" + fmt, *args, "a.eds", "s.eds", "c.eds", "u.eds"], self.dir)
        if fmt == "gcc":
            return [line.rsplit(" [", 1)[1].rstrip("]") for line in r.stdout.decode().splitlines()], r
        return None, r

    def test_codes_and_prefixes_with_the_exit_status(self):
        everything = ["E502", "W301", "W302", "E301", "E303", "W001"]
        cases = [
            ([], everything, 1),
            (["--ignore=E502"], ["W301", "W302", "E301", "E303", "W001"], 1),
            (["--ignore=E"], ["W301", "W302", "W001"], 0),
            (["--ignore=E", "--strict"], ["W301", "W302", "W001"], 1),
            (["--select=W3"], ["W301", "W302"], 0),
            (["--select=E3,W001"], ["E301", "E303", "W001"], 1),
            (["--select", "E5", "--select=W00"], ["E502", "W001"], 1),
            (["--select=E", "--ignore=E30"], ["E502"], 1),
            (["--ignore=e5,w"], ["E301", "E303"], 1),
            (["--ignore=E,W"], [], 0),
            (["--ignore=W", "--strict"], ["E502", "E301", "E303"], 1),
            (["--select=W302", "--strict"], ["W302"], 1),
        ]
        for args, want, status in cases:
            with self.subTest(args=args):
                got, r = self.codes(args)
                self.assertEqual((got, r.returncode), (want, status), r.stderr)

    def test_every_format_reports_only_what_is_selected(self):
        for fmt in ("text", "json", "github", "sarif"):
            with self.subTest(fmt):
                _, r = self.codes(["--ignore=E"], fmt)
                self.assertEqual(r.returncode, 0, r.stderr)
                out = r.stdout.decode()
                if fmt == "sarif":  # its list of rules names every kind
                    out = json.dumps(json.loads(out)["runs"][0]["results"], ensure_ascii=False)
                for text in ("設問行が空行です", "データ情報が実際の問題数より多い", "E502", "E301"):
                    self.assertNotIn(text, out)
        _, r = self.codes(["--select=E502"], "json")
        files = {f["path"]: f for f in json.loads(r.stdout)["files"]}
        self.assertEqual([(files[p]["errors"], files[p]["warnings"]) for p in ("a.eds", "s.eds", "c.eds", "u.eds")],
                         [(1, 0), (0, 0), (0, 0), (0, 0)])
        self.assertEqual(r.stderr.decode().splitlines()[-1],
                         "eck-lint: 4 files checked, 1 with errors, 1 error, 0 warnings")
        # Text: a file whose errors are all ignored has no summary line.
        r = run(["--no-log", "--ignore=E3", "a.eds", "c.eds"], self.dir)
        self.assertEqual(r.stdout.decode().splitlines(),
                         ["a.eds:6: 行　設問行が空行です", "a.eds: 1 error, checked up to line 10"])

    def test_an_unknown_code_is_a_usage_error_that_names_it(self):
        cases = [
            (["--ignore=E9"], "--ignore: no finding code is or begins with 'E9'"),
            (["--select=E502,X"], "--select: no finding code is or begins with 'X'"),
            (["--select=E5020"], "--select: no finding code is or begins with 'E5020'"),
            (["--ignore="], "--ignore takes finding codes"),
            (["--ignore=E5,,W"], "--ignore takes finding codes"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = run([*args, "a.eds"], self.dir)
                self.assertEqual((r.returncode, r.stdout), (2, b""))
                self.assertIn(message, r.stderr.decode())
                self.assertIn("Try 'eck-lint --help'", r.stderr.decode())


if __name__ == "__main__":
    unittest.main(verbosity=2)
