#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""eck-lint --lsp driven by a scripted client over pipes: the protocol's
exchanges from initialize to exit."""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lsp_client import Client, apply_edits, units  # noqa: E402

# Under Wine (the Windows build's test) the program is started by the
# build's wine-run.
ECK_LINT = [*([os.environ["ECK_WINE_RUN"]] if os.environ.get("ECK_WINE_RUN") else []),
            os.environ.get("ECK_LINT", "eck-lint")]
URI = "file:///drills/kanji.eds"

HEADER = ["漢字の読み", "漢字 2", "1", "読み"]
CHOICE = ["0 0", "「山」の読みは？", "やま 山川山川山川山川山川山 かわ", "@やま", "山はやまと読む。"]
SENTENCE = ["0 2", "「私はペンを持っています」を英語に。", "", "I have a pen.", "文末の記号は離して書く。"]
DRILL = "\n".join(HEADER + CHOICE + SENTENCE) + "\n"
# Line 7 (index 6) holds a choice of 11 kanji, 22 bytes: E605 on that word.
# Line 13 (index 12) ends its sentence with the mark glued on: E723 on it.


def codes(diags):
    return sorted((d["range"]["start"]["line"], d["code"]) for d in diags["diagnostics"])


def frame(body):
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def stop(c):
    """Ends a server a test left running."""
    for f in (c.proc.stdin, c.proc.stdout, c.proc.stderr):
        try:
            f.close()
        except OSError:
            pass
    try:
        c.proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        c.proc.kill()
        c.proc.wait()


class Server(unittest.TestCase):
    def start(self, encodings=None, cwd=None):
        c = Client(ECK_LINT, cwd=cwd)
        self.addCleanup(stop, c)
        r = c.initialize(encodings)
        return c, r

    def open(self, c, text=DRILL, uri=URI, lang="eds", timeout=20):
        c.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": lang, "version": 1, "text": text}})
        return c.diagnostics(uri, timeout)

    def test_initialize_with_each_position_encoding(self):
        for offered, wanted in [(None, "utf-16"), (["utf-16"], "utf-16"), (["utf-8", "utf-16"], "utf-8"),
                                (["utf-32", "utf-8"], "utf-8"), (["utf-32"], "utf-16")]:
            with self.subTest(offered=offered):
                c, r = self.start(offered)
                caps = r["result"]["capabilities"]
                self.assertEqual(caps["positionEncoding"], wanted)
                self.assertEqual(caps["textDocumentSync"]["change"], 2)
                self.assertEqual(c.close(), 0)

    def test_word_ranges_on_a_line_of_kanji_in_each_encoding(self):
        for enc in ("utf-16", "utf-8"):
            with self.subTest(encoding=enc):
                c, _ = self.start([enc])
                d = self.open(c)
                self.assertEqual(codes(d), [(6, "E605"), (12, "E723")])
                by = {x["code"]: x for x in d["diagnostics"]}
                line = CHOICE[2]
                word = "山川山川山川山川山川山"
                start = units(line[:line.index(word)], enc)
                self.assertEqual(by["E605"]["range"], {"start": {"line": 6, "character": start},
                                                       "end": {"line": 6, "character": start + units(word, enc)}})
                self.assertEqual(by["E605"]["severity"], 1)
                self.assertEqual(by["E605"]["message"], "文字数が多すぎる選択しがある  max 20")
                self.assertIn("href", by["E605"]["codeDescription"])
                self.assertEqual(by["E723"]["range"]["start"], {"line": 12, "character": 9})
                self.assertEqual(by["E723"]["range"]["end"], {"line": 12, "character": 13})
                c.close()

    def test_incremental_edits_mend_and_break_lines(self):
        for enc in ("utf-16", "utf-8"):
            with self.subTest(encoding=enc):
                c, _ = self.start([enc])
                text = DRILL
                self.open(c, text)
                steps = [
                    # The long choice becomes short: E605 goes.
                    (6, "山川山川山川山川山川山", "山", [(12, "E723")]),
                    # The answer word loses its @: the choice record has no
                    # question word and its answer is not among the choices.
                    (7, "@やま", "やま", [(6, "E606"), (7, "E705"), (12, "E723")]),
                    # Mended again, and the code line broken.
                    (7, "やま", "@やま", [(12, "E723")]),
                    # A bad code line sets no answer kind: the choice kind of
                    # the record before stands.
                    (9, "0 2", "0 ２", [(9, "E402"), (11, "E603"), (11, "E606"), (12, "E705")]),
                ]
                version = 1
                for line, old, new, want in steps:
                    lines = text.split("\n")
                    col = units(lines[line][:lines[line].index(old)], enc)
                    edit = {"range": {"start": {"line": line, "character": col},
                                      "end": {"line": line, "character": col + units(old, enc)}}, "text": new}
                    version += 1
                    c.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": version},
                                                        "contentChanges": [edit]})
                    text = apply_edits(text, [{"range": edit["range"], "newText": new}], enc)
                    d = c.diagnostics(URI)
                    self.assertEqual(d["version"], version)
                    self.assertEqual(codes(d), want, (line, old, new))
                c.close()

    def test_a_character_with_no_shift_jis_form(self):
        for enc in ("utf-16", "utf-8"):
            with self.subTest(encoding=enc):
                c, _ = self.start([enc])
                question = "「\U0001F5FB」の読みは？"
                d = self.open(c, DRILL.replace(CHOICE[1], question))
                e = [x for x in d["diagnostics"] if x["code"] == "E011"]
                self.assertEqual(len(e), 1)
                self.assertEqual(e[0]["range"], {"start": {"line": 5, "character": units("「", enc)},
                                                 "end": {"line": 5, "character": units("「\U0001F5FB", enc)}})
                c.close()

    def test_quick_fix_and_fix_all_leave_no_finding(self):
        for enc in ("utf-16", "utf-8"):
            with self.subTest(encoding=enc):
                c, _ = self.start([enc])
                text = DRILL.replace(CHOICE[2], "やま かわ").replace("漢字 2", "漢字 ２")
                d = self.open(c, text)
                self.assertEqual(codes(d), [(1, "E302"), (1, "E303"), (12, "E723")])
                # The quick fix of the end mark alone.
                diag = next(x for x in d["diagnostics"] if x["code"] == "E723")
                r = c.request("textDocument/codeAction", {"textDocument": {"uri": URI}, "range": diag["range"],
                                                          "context": {"diagnostics": [diag], "only": ["quickfix"]}})
                actions = r["result"]
                self.assertEqual([a["kind"] for a in actions], ["quickfix"])
                self.assertEqual(actions[0]["diagnostics"][0]["code"], "E723")
                fixed = apply_edits(text, actions[0]["edit"]["changes"][URI], enc)
                self.assertEqual(fixed, text.replace("I have a pen.", "I have a pen ."))
                c.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 2},
                                                    "contentChanges": [{"text": fixed}]})
                self.assertEqual(codes(c.diagnostics(URI)), [(1, "E302"), (1, "E303")])
                # Then every fix at once.
                r = c.request("textDocument/codeAction", {"textDocument": {"uri": URI},
                                                          "range": {"start": {"line": 0, "character": 0},
                                                                    "end": {"line": 0, "character": 0}},
                                                          "context": {"diagnostics": [], "only": ["source.fixAll"]}})
                actions = r["result"]
                self.assertEqual([a["kind"] for a in actions], ["source.fixAll.eck"])
                fixed = apply_edits(fixed, actions[0]["edit"]["changes"][URI], enc)
                self.assertEqual(fixed, DRILL.replace(CHOICE[2], "やま かわ").replace("I have a pen.", "I have a pen ."))
                c.notify("textDocument/didChange", {"textDocument": {"uri": URI, "version": 3},
                                                    "contentChanges": [{"text": fixed}]})
                self.assertEqual(c.diagnostics(URI)["diagnostics"], [])
                c.close()

    def test_hover_shows_the_explanation(self):
        c, _ = self.start()
        self.open(c)
        r = c.request("textDocument/hover", {"textDocument": {"uri": URI}, "position": {"line": 12, "character": 2}})
        explained = subprocess.run([*ECK_LINT, "--explain", "E723"], capture_output=True).stdout.decode()
        self.assertIn(explained, r["result"]["contents"]["value"])
        r = c.request("textDocument/hover", {"textDocument": {"uri": URI}, "position": {"line": 0, "character": 0}})
        self.assertIsNone(r["result"])
        c.close()

    def test_findings_past_the_stops_are_marked(self):
        c, _ = self.start()
        d = self.open(c, DRILL.replace("漢字の読み", "x" * 69))
        reached = {(x["range"]["start"]["line"], x["code"]): x["data"]["reached"] for x in d["diagnostics"]}
        self.assertEqual(reached, {(0, "E101"): True, (6, "E605"): False, (12, "E723"): False})
        self.assertTrue(all("past where" in x["message"] for x in d["diagnostics"] if x["code"] != "E101"))
        c.close()

    def test_findings_about_the_whole_file_stand_where_ci_puts_them(self):
        c, _ = self.start()
        d = self.open(c, DRILL.replace(CHOICE[2], "やま かわ") + "\n\n")
        self.assertEqual(codes(d), [(12, "E723"), (14, "W301"), (14, "W302")])
        d = self.open(c, DRILL.replace(CHOICE[2], "やま かわ").replace("漢字 2", "漢字 3"))
        self.assertEqual(codes(d), [(1, "E301"), (1, "E303"), (12, "E723")])
        c.close()

    def test_only_data_files_are_checked(self):
        c, _ = self.start()
        self.assertIsNone(self.open(c, DRILL, uri="file:///notes.txt", lang="plaintext", timeout=1))
        d = self.open(c, DRILL, uri="file:///X.EDS", lang="plaintext")
        self.assertEqual(len(d["diagnostics"]), 2)
        c.notify("textDocument/didClose", {"textDocument": {"uri": "file:///X.EDS"}})
        self.assertEqual(c.diagnostics("file:///X.EDS")["diagnostics"], [])
        c.close()

    def test_typing_fast_queues_one_check(self):
        c, _ = self.start()
        self.open(c)
        # A fast typist's changes, one after another with nothing between
        # them, reach the server together: one check follows them, of the
        # last version (two where the server happened to read them in two
        # parts), and none after it.
        change = {"range": {"start": {"line": 12, "character": 0}, "end": {"line": 12, "character": 0}}, "text": "a"}
        c.send_raw(b"".join(frame(json.dumps({"jsonrpc": "2.0", "method": "textDocument/didChange",
                                              "params": {"textDocument": {"uri": URI, "version": v},
                                                         "contentChanges": [change]}}).encode())
                            for v in range(2, 60)))
        published = []
        while not published or published[-1] != 59:
            d = c.diagnostics(URI)
            self.assertIsNotNone(d, "no check of the last version after %s" % published)
            published.append(d["version"])
        self.assertIsNone(c.diagnostics(URI, timeout=1), "a check after the last version's")
        self.assertLessEqual(len(published), 2, published)
        c.close()

    def test_broken_messages_get_errors_and_the_server_goes_on(self):
        c = Client(ECK_LINT)
        self.addCleanup(stop, c)
        # Before initialize a request is refused.
        r = c.request("textDocument/hover", {"textDocument": {"uri": URI}, "position": {"line": 0, "character": 0}})
        self.assertEqual(r["error"]["code"], -32002)
        c.initialize()
        cases = [
            (b"Content-Length: 5\r\n\r\n{bad}", -32700),
            (b"Content-Type: x\r\n\r\n", -32700),
            (b"Content-Length: 12x\r\n\r\n", -32700),
            (b"no colon here\r\n\r\n", -32700),
            (b"Content-Length: 2\r\n\r\n[]", -32600),
            (frame(b'{"jsonrpc":"2.0","id":{}}'), -32600),
            (frame(b'{"jsonrpc":"2.0","id":7,"method":"x/y"}'), -32601),
            (frame(b'{"jsonrpc":"2.0","id":8,"method":"textDocument/hover"}'), -32602),
            (frame(b'{"jsonrpc":"2.0","id":9,"method":"initialize","params":{}}'), -32600),
            (frame(b'{"jsonrpc":"2.0","id":10,"method":"textDocument/didChange","params":{"textDocument":'
                   b'{"uri":"file:///drills/kanji.eds"},"contentChanges":[{"range":{"start":{"line":-1}},'
                   b'"text":7}]}}'), -32601),
            (b"\xff\xfe\r\n\r\n", -32700),
        ]
        for raw, code in cases:
            with self.subTest(raw=raw):
                c.send_raw(raw)
                m = c.read(timeout=10)
                self.assertIsNotNone(m)
                self.assertEqual(m["error"]["code"], code, m)
        # Notifications with parameters of the wrong kinds are passed over.
        for params in ([], {"textDocument": 1}, {"textDocument": {"uri": URI, "text": 5, "version": "x"}},
                       {"textDocument": {"uri": URI}, "contentChanges": [{"range": {"start": {"line": -1}}, "text": 7},
                                                                          {"range": [], "text": "x"}, 3]}):
            for method in ("textDocument/didOpen", "textDocument/didChange", "textDocument/didSave",
                           "textDocument/didClose"):
                c.notify(method, params)
        # Still serving.
        self.assertEqual(codes(self.open(c)), [(6, "E605"), (12, "E723")])
        # A body too long to take is passed over, never read into memory;
        # the input ends inside it, after shutdown.
        self.assertIsNone(c.request("shutdown", None)["result"])
        c.send_raw(b"Content-Length: 999999999999\r\n\r\n{")
        self.assertEqual(c.read(timeout=10)["error"]["code"], -32700)
        c.proc.stdin.close()
        self.assertEqual(c.proc.wait(timeout=20), 0)

    def test_exit_without_shutdown_and_the_end_of_input(self):
        c = Client(ECK_LINT)
        c.initialize()
        c.notify("exit", None)
        self.assertEqual(c.proc.wait(timeout=20), 1)
        c.proc.stdout.close(), c.proc.stderr.close(), c.proc.stdin.close()
        c = Client(ECK_LINT)
        c.initialize()
        c.proc.stdin.close()
        self.assertEqual(c.proc.wait(timeout=20), 1)
        c.proc.stdout.close(), c.proc.stderr.close()
        # After shutdown requests are refused.
        c = Client(ECK_LINT)
        c.initialize()
        c.request("shutdown", None)
        self.assertEqual(c.request("textDocument/hover", {})["error"]["code"], -32600)
        c.notify("exit", None)
        self.assertEqual(c.proc.wait(timeout=20), 0)
        self.assertEqual(c.proc.stderr.read(), b"", "the server writes no log")
        c.proc.stdout.close(), c.proc.stderr.close(), c.proc.stdin.close()

    def test_no_log_is_written(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "kanji.eds")
            with open(path, "wb") as f:
                f.write(DRILL.encode("cp932"))
            c, _ = self.start(cwd=d)
            uri = "file://" + path
            self.open(c, DRILL, uri=uri)
            c.notify("textDocument/didSave", {"textDocument": {"uri": uri}})
            self.assertEqual(len(c.diagnostics(uri)["diagnostics"]), 2)
            c.close()
            self.assertEqual(sorted(os.listdir(d)), ["kanji.eds"])


if __name__ == "__main__":
    unittest.main()
