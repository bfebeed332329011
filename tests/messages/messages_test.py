#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The programs' own messages are Japanese where the locale's language is
Japanese and English otherwise, by the catalog of the build; a program that
finds no catalog, or a damaged one, speaks English. The check's own texts
are the same in every language.

The Japanese locales are made into a directory of the test (LOCPATH) by
localedef from Debian's locales package; without it the test is skipped.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

ECK = os.environ["ECK"]
ECK_LINT = os.environ["ECK_LINT"]
ECK_EDIT = os.environ["ECK_EDIT"]
LOCALEDIR = os.environ.get("ECK_LOCALEDIR", "")
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# A drill whose line 2 declares two problems but holds one.
DRILL = ("コメント\r\n練習 2\r\n1\r\n単元\r\n1 0\r\n問い\r\nあ　い\r\n@あ\r\n説明\r\n").encode("cp932")


def locale_env(**settings):
    env = {k: v for k, v in os.environ.items() if not (k.startswith("LC_") or k in ("LANG", "LANGUAGE"))}
    env.update(settings)
    return env


class Messages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="eck-messages-")
        cls.locales = os.path.join(cls.work, "locales")
        os.mkdir(cls.locales)
        for charmap, name in (("UTF-8", "ja_JP.UTF-8"), ("EUC-JP", "ja_JP.EUC-JP")):
            subprocess.run(["localedef", "--no-warnings=ascii", "-i", "ja_JP", "-f", charmap,
                            os.path.join(cls.locales, name)], capture_output=True)
            if not os.path.isfile(os.path.join(cls.locales, name, "LC_CTYPE")):
                shutil.rmtree(cls.work)
                raise unittest.SkipTest("localedef made no " + name + " locale (Debian package locales)")
        cls.drills = os.path.join(cls.work, "drills")
        os.mkdir(cls.drills)
        for name in ("a.eds", "b.eds"):
            with open(os.path.join(cls.drills, name), "wb") as f:
                f.write(DRILL)
        os.mkdir(os.path.join(cls.work, "empty"))
        # An editor that adds a line with a character Shift-JIS lacks.
        cls.emoji_editor = os.path.join(cls.work, "add-emoji")
        with open(cls.emoji_editor, "w") as f:
            f.write("#!/bin/sh\nprintf '\\360\\237\\230\\200\\n' >> \"$1\"\n")
        os.chmod(cls.emoji_editor, 0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def env(self, **settings):
        return locale_env(LOCPATH=self.locales, **settings)

    def run_program(self, program, args, env, cwd=None):
        return subprocess.run([program, *args], env=env, cwd=cwd or self.drills, capture_output=True, timeout=60)

    JAPANESE = {"LANG": "ja_JP.UTF-8"}
    ENGLISH = {"LANG": "C.UTF-8"}

    def test_lint_help_in_the_locales_language(self):
        ja = self.run_program(ECK_LINT, ["--help"], self.env(**self.JAPANESE))
        en = self.run_program(ECK_LINT, ["--help"], self.env(**self.ENGLISH))
        self.assertEqual((ja.returncode, en.returncode), (0, 0))
        self.assertTrue(ja.stdout.decode().startswith("使い方: eck-lint [オプション]... [パス]...\n"), ja.stdout.decode())
        self.assertIn("終了ステータス: ", ja.stdout.decode())
        self.assertTrue(en.stdout.decode().startswith("Usage: eck-lint [OPTION]... [PATH]...\n"))
        self.assertNotIn("使い方", en.stdout.decode())

    def test_lint_notice_and_summary_while_the_findings_stay(self):
        args = ["--no-log", "-j", "500", "a.eds", "b.eds", "missing.eds"]
        ja = self.run_program(ECK_LINT, args, self.env(**self.JAPANESE))
        en = self.run_program(ECK_LINT, args, self.env(**self.ENGLISH))
        self.assertEqual((ja.returncode, en.returncode), (2, 2))
        ja_err, en_err = ja.stderr.decode(), en.stderr.decode()
        self.assertIn("eck-lint: -j 500 は、一度に動かせる上限 64 を超えています。64 で動かします\n", ja_err)
        self.assertIn("eck-lint: -j 500 is more than the 64 workers a run starts at most; 64 are started\n", en_err)
        self.assertTrue(ja_err.endswith(
            "eck-lint: 2 個のファイルをチェック、うちエラーのあるもの 2 個、エラー 2 件、警告 0 件、"
            "チェックできなかったパス 1 個\n"), ja_err)
        self.assertTrue(en_err.endswith("eck-lint: 2 files checked, 2 with errors, 2 errors, 0 warnings, "
                                        "1 path not checked\n"), en_err)
        # The findings are the check's own texts, the same in both.
        self.assertEqual(ja.stdout, en.stdout)
        self.assertIn("a.eds:", ja.stdout.decode())

    def test_lint_usage_error_and_the_settings_gettext_reads(self):
        cases = [
            ({"LANG": "ja_JP.UTF-8"}, True),
            ({"LC_ALL": "ja_JP.UTF-8", "LANG": "C.UTF-8"}, True),
            ({"LC_MESSAGES": "ja_JP.UTF-8", "LANG": "C.UTF-8"}, True),
            ({"LANG": "C.UTF-8", "LANGUAGE": "ja"}, True),
            # LANGUAGE counts for nothing in the C locale; LC_ALL outweighs LANG.
            ({"LC_ALL": "C", "LANGUAGE": "ja"}, False),
            ({"LC_ALL": "C.UTF-8", "LANG": "ja_JP.UTF-8"}, False),
            ({"LANG": "ja_JP.UTF-8", "LANGUAGE": "en"}, False),
            ({}, False),
        ]
        for settings, japanese in cases:
            with self.subTest(settings=settings):
                r = self.run_program(ECK_LINT, ["--jobs=0"], self.env(**settings))
                self.assertEqual(r.returncode, 2)
                want = ("eck-lint: --jobs には 1 以上の数を付けます (例: --jobs=4 や -j 4)\n"
                        "詳しくは 'eck-lint --help' を見てください。\n" if japanese else
                        "eck-lint: --jobs takes a number of at least 1, as --jobs=4 or -j 4\n"
                        "Try 'eck-lint --help' for more information.\n")
                self.assertEqual(r.stderr.decode(), want)

    def test_lint_messages_in_an_euc_jp_locale(self):
        r = self.run_program(ECK_LINT, ["empty"], self.env(LANG="ja_JP.EUC-JP"), cwd=self.work)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, "eck-lint: empty: ここにはデータファイル (*.eds) がありません\n".encode("euc_jp"))

    def test_edit_question_answers_and_notices(self):
        # The question keeps its answer letters in every language; leaving
        # the file is an answer, status 0.
        want = {
            "ja": ["eck-edit: a.eds の 10 行: '😀' (U+1F600) は Shift-JIS で書けません\n",
                   "どうしますか? (e) もう一度編集する、(l) ファイルを元のままにする、(w) ほかの変更を書き込み、"
                   "その行は元のままにする [e]: ",
                   "eck-edit: a.eds の編集したコピーを "],
            "en": ["eck-edit: a.eds, line 10: '😀' (U+1F600) cannot be written in Shift-JIS\n",
                   "What now? (e)dit again, (l)eave the file as it was, or (w)rite the others and keep those lines "
                   "as they were [e]: ",
                   "eck-edit: the edited copy of a.eds is kept in "],
        }
        for language, settings in (("ja", self.JAPANESE), ("en", self.ENGLISH)):
            with self.subTest(language=language):
                env = self.env(EDITOR=self.emoji_editor, TMPDIR=self.work, **settings)
                r = subprocess.run([ECK_EDIT, "a.eds"], env=env, cwd=self.drills, input=b"l\n",
                                   capture_output=True, timeout=60)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                said = r.stderr.decode()
                at = 0
                for text in want[language]:
                    found = said.find(text, at)
                    self.assertGreaterEqual(found, 0, f"{text!r} not in order in {said!r}")
                    at = found + len(text)
                with open(os.path.join(self.drills, "a.eds"), "rb") as f:
                    self.assertEqual(f.read(), DRILL)
                kept = said[at:].split(";")[0].split(" ")[0]
                self.assertTrue(kept.startswith(self.work), said)
                shutil.rmtree(os.path.dirname(kept), ignore_errors=True)

    def test_edit_help_usage_and_the_editors_end(self):
        cases = [
            (["--help"], None, 0, "使い方: eck-edit データファイル [ログファイル...]\n",
             "Usage: eck-edit DATAFILE [LOGFILE...]\n"),
            (["--new"], None, 2, "eck-edit: --new には名前をひとつ付けます: 作るデータファイルです\n"
             "詳しくは 'eck-edit --help' を見てください。\n",
             "eck-edit: --new takes one name: the data file to make\nTry 'eck-edit --help' for more information.\n"),
            (["--bogus"], None, 2, "eck-edit: '--bogus' というオプションはありません\n",
             "eck-edit: unknown option '--bogus'\n"),
            (["a.eds"], "/no/such/editor", 1,
             "eck-edit: エディター '/no/such/editor' を起動できませんでした: PATH の中にも、このプログラムの横にも"
             "見つかりません。VISUAL か EDITOR に、使っているエディターを設定してください\n",
             "eck-edit: the editor '/no/such/editor' could not be started: it was found neither along PATH nor "
             "beside this program; set VISUAL or EDITOR to the editor you use\n"),
            (["a.eds"], "false", 1, "eck-edit: エディター 'false' はステータス 1 で終わりました\n",
             "eck-edit: the editor 'false' ended with status 1\n"),
        ]
        for args, editor, status, ja, en in cases:
            for settings, want in ((self.JAPANESE, ja), (self.ENGLISH, en)):
                with self.subTest(args=args, editor=editor, settings=settings):
                    env = self.env(TMPDIR=self.work, **settings)
                    if editor:
                        env["EDITOR"] = editor
                    r = subprocess.run([ECK_EDIT, *args], env=env, cwd=self.drills, stdin=subprocess.DEVNULL,
                                       capture_output=True, timeout=60)
                    self.assertEqual(r.returncode, status)
                    self.assertIn(want, (r.stdout if args == ["--help"] else r.stderr).decode())

    def test_eck_help_and_notes(self):
        cases = [
            (["--help"], 0, "使い方: eck [ファイル]\n", "Usage: eck [FILE]\n"),
            (["empty"], 2, "eck: empty をチェックできません: これはディレクトリです。その中で 'eck' とだけ打つと、"
             "データファイルのメニューが出ます\n",
             "eck: cannot check empty: it is a directory; 'eck' alone in it shows the menu of its data files\n"),
            # No terminal: the note of why no screen can be used.
            (["drills/a.eds"], 1, "eck: 標準入力と標準出力は端末でなければなりません\n",
             "eck: standard input and output must be a terminal\n"),
        ]
        for args, status, ja, en in cases:
            for settings, want in ((self.JAPANESE, ja), (self.ENGLISH, en)):
                with self.subTest(args=args, settings=settings):
                    r = subprocess.run([ECK, *args], env=self.env(**settings), cwd=self.work,
                                       stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                    self.assertEqual(r.returncode, status, r.stderr)
                    self.assertEqual((r.stdout if args == ["--help"] else r.stderr).decode()[:len(want)], want)

    def test_the_c_librarys_reasons_in_the_messages_language(self):
        if not os.path.isfile("/usr/share/locale/ja/LC_MESSAGES/libc.mo"):
            self.skipTest("the C library's Japanese texts are not installed (Debian package libc-l10n)")
        cases = [
            ([ECK, "nosuch.eds"], 2, "eck: nosuch.eds をチェックできません: そのようなファイルやディレクトリはありません\n",
             "eck: cannot check nosuch.eds: No such file or directory\n"),
            ([ECK_EDIT, "--convert", "nosuch.txt", "x.eds"], 2,
             "eck-edit: nosuch.txt を読めません: そのようなファイルやディレクトリはありません\n",
             "eck-edit: cannot read nosuch.txt: No such file or directory\n"),
        ]
        for args, status, ja, en in cases:
            for settings, want in ((self.JAPANESE, ja), (self.ENGLISH, en)):
                with self.subTest(args=args, settings=settings):
                    r = subprocess.run(args, env=self.env(**settings), cwd=self.work, stdin=subprocess.DEVNULL,
                                       capture_output=True, timeout=60)
                    self.assertEqual((r.returncode, r.stderr.decode()), (status, want))

    def test_lint_gives_a_person_the_reasons_in_the_messages_language_and_tools_english(self):
        if not os.path.isfile("/usr/share/locale/ja/LC_MESSAGES/libc.mo"):
            self.skipTest("the C library's Japanese texts are not installed (Debian package libc-l10n)")
        summary = os.path.join(self.work, "no", "such")
        enoent = ("そのようなファイルやディレクトリはありません", "No such file or directory")
        # Each: the arguments, more settings, whether standard input is a
        # directory (which cannot be read), the standard error stream in
        # Japanese and in English ({} the reason a missing file has), and
        # what the standard output, the same in both, holds.
        cases = [
            (["nosuch.eds"], {}, False, "eck-lint: nosuch.eds: {}\n", None, ""),
            (["--format=json", "nosuch.eds"], {}, False, "eck-lint: nosuch.eds: {}\n", None,
             '"messages": ["No such file or directory"]'),
            (["-o", "no/such/out.txt", "drills/a.eds"], {}, False, "eck-lint: no/such/out.txt: {}\n", None, ""),
            (["--no-log", "--format=github", "drills/a.eds"], {"GITHUB_STEP_SUMMARY": summary}, False,
             "eck-lint: ステップの要約 " + summary + " に書き込めません: {}\n",
             "eck-lint: cannot write the step summary " + summary + ": {}\n", "::error file=drills/a.eds,"),
            (["--no-log", "--format=sarif", "-"], {}, True, "eck-lint: <stdin>: 標準入力を読めません: ディレクトリです\n",
             "eck-lint: <stdin>: cannot read standard input: Is a directory\n",
             '"text": "<stdin>: cannot read standard input: Is a directory"'),
        ]
        for args, extra, stdin_dir, ja, en, out in cases:
            outs = []
            for reason, settings, want in ((enoent[0], self.JAPANESE, ja), (enoent[1], self.ENGLISH, en or ja)):
                with self.subTest(args=args, settings=settings):
                    fd = os.open(self.work, os.O_RDONLY) if stdin_dir else subprocess.DEVNULL
                    try:
                        r = subprocess.run([ECK_LINT, *args], env=self.env(**settings, **extra), cwd=self.work,
                                           stdin=fd, capture_output=True, timeout=60)
                    finally:
                        if stdin_dir:
                            os.close(fd)
                    self.assertEqual((r.returncode, r.stderr.decode()), (2, want.format(reason)))
                    outs.append(r.stdout.decode())
            self.assertEqual(outs[0], outs[1], args)
            self.assertIn(out, outs[0])

    def test_eck_notes_in_an_euc_jp_locale(self):
        r = subprocess.run([ECK, "empty"], env=self.env(LANG="ja_JP.EUC-JP"), cwd=self.work,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 2)
        self.assertTrue(r.stderr.startswith("eck: empty をチェックできません: ".encode("euc_jp")), r.stderr)

    def copied_lint(self, catalog):
        """eck-lint alone in a directory of its own, where the catalog beside
        it is the bytes given (None: no catalog there)."""
        if os.path.isfile(os.path.join(LOCALEDIR, "ja", "LC_MESSAGES", "eck.mo")):
            self.skipTest("a catalog is installed in " + LOCALEDIR + ", which the program would find")
        root = tempfile.mkdtemp(dir=self.work)
        os.mkdir(os.path.join(root, "bin"))
        program = os.path.join(root, "bin", "eck-lint")
        shutil.copy(ECK_LINT, program)
        if catalog is not None:
            os.makedirs(os.path.join(root, "share", "locale", "ja", "LC_MESSAGES"))
            with open(os.path.join(root, "share", "locale", "ja", "LC_MESSAGES", "eck.mo"), "wb") as f:
                f.write(catalog)
        return program

    def test_lint_without_its_catalog_speaks_english(self):
        for name, catalog in (("none", None), ("damaged", b"\xde\x12\x04\x95" + b"\xff" * 40), ("empty", b"")):
            with self.subTest(catalog=name):
                program = self.copied_lint(catalog)
                r = self.run_program(program, ["--no-log", "a.eds", "b.eds"], self.env(**self.JAPANESE))
                self.assertEqual(r.returncode, 1)
                self.assertTrue(r.stderr.decode().endswith("eck-lint: 2 files checked, 2 with errors, 2 errors, "
                                                           "0 warnings\n"), r.stderr.decode())

    def test_a_copy_of_the_program_finds_the_catalog_beside_it(self):
        # bin/../share/locale, as an installation lays it out.
        with open(os.path.join(os.path.dirname(ECK_LINT), "..", "share", "locale", "ja", "LC_MESSAGES", "eck.mo"),
                  "rb") as f:
            program = self.copied_lint(f.read())
        r = self.run_program(program, ["--jobs=0"], self.env(**self.JAPANESE))
        self.assertIn("--jobs には 1 以上の数を付けます", r.stderr.decode())


if __name__ == "__main__":
    unittest.main()
