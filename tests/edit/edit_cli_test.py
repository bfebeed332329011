#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Round trips through the built eck-edit with a scripted editor: what the
editor is given, and the bytes each file holds afterwards."""

import hashlib
import json
import os
import resource
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

ECK_EDIT = os.environ.get("ECK_EDIT", "eck-edit")
VERSION = os.environ.get("ECK_VERSION", "")
EDITOR_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scripted_editor.py")


def sjis(text):
    return text.encode("cp932")


DRILL = sjis("果物の単語\r\n果物 1\r\n1\r\n果物\r\n0 0\r\nりんごは英語で？\r\napple orange\r\n@apple\r\n果物\r\n")
LF_NO_LAST_END = sjis("一行目\n二行目\n三行目")
# 0xED40 and 0xFA5C are one character; so are 0x8790 and 0x81E0.
DUPLICATES = b"\xed\x40\r\n" + sjis("二行目") + b"\r\n\x87\x90\r\n"
# 0x80 and 0xFD begin no Shift-JIS character.
NOT_SJIS = b"ok\r\nbad \x80 byte \xfd\r\n" + sjis("三") + b"\r\n"
WITH_TAIL = sjis("一\r\n二\r\n") + b"\x1a\x00junk after the mark\r\n"


def step(*edits, exit=0):
    return {"exit": exit, "edits": [list(e) for e in edits]}


class EditTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="eck-edit-test.")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.tmp)

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, data, mode=None):
        with open(self.path(name), "wb") as f:
            f.write(data)
        if mode is not None:
            os.chmod(self.path(name), mode)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_edit(self, files, plan, answers=b"", editor=None, env_extra=None, file_size_limit=None, user=None):
        with open(self.path("plan.json"), "w") as f:
            json.dump(plan, f)
        env = {"PATH": os.environ["PATH"], "LC_ALL": "C.UTF-8", "TMPDIR": self.tmp,
               "ECK_TEST_PLAN": self.path("plan.json"),
               "EDITOR": editor or f"{sys.executable} {EDITOR_SCRIPT}"}
        env.update(env_extra or {})
        def limit():
            if file_size_limit is not None:
                resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, resource.RLIM_INFINITY))
            if user is not None:
                os.setgroups([])
                os.setgid(user)
                os.setuid(user)
        r = subprocess.run([ECK_EDIT, *files], cwd=self.dir, env=env, input=answers, capture_output=True,
                           preexec_fn=limit)
        seen_path = self.path("seen.json")
        self.seen = []
        if os.path.exists(seen_path):
            with open(seen_path) as f:
                self.seen = json.load(f)
            os.unlink(seen_path)
        self.err = r.stderr.decode("utf-8", "replace")
        return r.returncode

    def left_copies(self):
        return sorted(os.path.relpath(os.path.join(d, f), self.tmp) for d, _, fs in os.walk(self.tmp) for f in fs)


class RoundTrips(EditTest):
    def test_round_trip_table(self):
        # name, file bytes, plan, answers, expected status, expected bytes
        # (None: untouched), a text the messages must hold
        cases = [
            ("no change", DRILL, [step()], b"", 0, None, ""),
            ("one line changed in a CR LF file", DRILL, [step((0, "set", 7, "apple pear"))], b"", 0,
             DRILL.replace(b"apple orange", b"apple pear"), ""),
            ("a line inserted and one deleted, last line without end", LF_NO_LAST_END,
             [step((0, "insert", 2, "新しい行"), (0, "delete", 1, ""))], b"", 0,
             sjis("新しい行\n二行目\n三行目"), ""),
            ("the last line changed, still without end", LF_NO_LAST_END, [step((0, "set", 3, "最後"))], b"", 0,
             sjis("一行目\n二行目\n最後"), ""),
            ("characters with two codes left alone, another line changed", DUPLICATES,
             [step((0, "set", 2, "変えた"))], b"", 0, b"\xed\x40\r\n" + sjis("変えた") + b"\r\n\x87\x90\r\n", ""),
            ("bytes that are not Shift-JIS left alone", NOT_SJIS, [step((0, "set", 3, "さん"))], b"", 0,
             b"ok\r\nbad \x80 byte \xfd\r\n" + sjis("さん") + b"\r\n", ""),
            ("the line with such bytes edited: left as it was", NOT_SJIS,
             [step((0, "set", 2, "bad \ufffd byte \ufffd!"))], b"l\n", 0, None, "line 2: U+FFFD"),
            ("the line with such bytes edited, then mended", NOT_SJIS,
             [step((0, "set", 2, "bad \ufffd byte")), step((0, "set", 2, "good byte"))], b"e\n", 0,
             b"ok\r\ngood byte\r\n" + sjis("三") + b"\r\n", "line 2: U+FFFD"),
            ("the end mark and what follows it kept", WITH_TAIL, [step((0, "insert", 3, "三"))], b"", 0,
             sjis("一\r\n二\r\n三\r\n") + b"\x1a\x00junk after the mark\r\n", ""),
            ("an emoji typed, no answer", DRILL, [step((0, "set", 6, "りんご🍎は？"))], b"", 0, None,
             "line 6: '🍎' (U+1F34E) cannot be written in Shift-JIS"),
            ("an emoji typed, edited again", DRILL,
             [step((0, "set", 6, "りんご🍎は？")), step((0, "set", 6, "りんごは？"))], b"\n", 0,
             DRILL.replace(sjis("りんごは英語で？"), sjis("りんごは？")), "U+1F34E"),
            ("an emoji typed, then taken out again", DRILL,
             [step((0, "set", 6, "りんご🍎は？")), step((0, "set", 6, "りんごは英語で？"))], b"\n", 0, None,
             "U+1F34E"),
            ("the editor fails after saving", DRILL, [step((0, "set", 7, "apple pear"), exit=3)], b"", 1, None,
             "ended with status 3"),
        ]
        for name, data, plan, answers, status, expected, message in cases:
            with self.subTest(name):
                self.put("d.eds", data)
                before = os.stat(self.path("d.eds"))
                got = self.run_edit(["d.eds"], plan, answers)
                self.assertEqual(got, status, self.err)
                self.assertEqual(self.read("d.eds"), data if expected is None else expected)
                self.assertIn(message, self.err)
                self.assertEqual(len(self.seen), len(plan), "editor runs")
                if expected is None:
                    after = os.stat(self.path("d.eds"))
                    self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))
                # What was not written is kept, at the path named; nothing
                # else is left behind.
                kept = self.left_copies()
                if expected is not None or "edited again" in name or "taken out again" in name or name == "no change":
                    self.assertEqual(kept, [])
                else:
                    self.assertEqual(kept and [os.path.basename(k) for k in kept], ["d.eds"])
                    self.assertIn(os.path.join(self.tmp, kept[0]), self.err)
                    with open(os.path.join(self.tmp, kept[0]), "rb") as f:
                        self.assertEqual(f.read().decode("utf-8").splitlines()[plan[0]["edits"][0][2] - 1],
                                         plan[0]["edits"][0][3])
                    shutil.rmtree(self.tmp)
                    os.mkdir(self.tmp)

    def test_past_a_thousand_changed_lines_the_others_keep_their_bytes(self):
        # Each untouched line holds 0xED40, whose text converts back to
        # 0xFA5C, and every other one ends with a lone LF in a CR LF file;
        # the editor also puts a byte-order mark before the text.
        old = [(b"old %d\r\n" % i, b"\xed\x40 %d" % i + (b"\n" if i % 2 else b"\r\n")) for i in range(1100)]
        data = b"".join(a + b for a, b in old)
        self.put("d.eds", data)
        edits = [(0, "set", 2 * i + 1, f"new {i}") for i in range(1100)] + [(0, "bom", 0, "")]
        self.assertEqual(self.run_edit(["d.eds"], [step(*edits)]), 0, self.err)
        self.assertEqual(self.read("d.eds"), b"".join(b"new %d\r\n" % i + b for i, (_, b) in enumerate(old)))
        # A byte-order mark alone changes nothing.
        self.assertEqual(self.run_edit(["d.eds"], [step((0, "bom", 0, ""))]), 0, self.err)
        self.assertEqual(self.read("d.eds"), b"".join(b"new %d\r\n" % i + b for i, (_, b) in enumerate(old)))
        self.assertEqual(self.left_copies(), [])

    def test_the_copies_are_private_utf8_under_the_files_own_names(self):
        self.put("果物.eds", DRILL)
        self.put("果物.log", sjis("7 行　選択しに正解がありません\r\n"))
        self.assertEqual(self.run_edit(["果物.eds", "果物.log"], [step()]), 0, self.err)
        files = self.seen[0]["files"]
        self.assertEqual([os.path.basename(f["name"]) for f in files], ["果物.eds", "果物.log"])
        self.assertEqual(os.path.dirname(files[0]["name"]), os.path.dirname(files[1]["name"]))
        self.assertTrue(files[0]["name"].startswith(self.tmp + "/"))
        self.assertEqual([f["dir_mode"] for f in files], [0o700, 0o700])
        self.assertEqual([f["mode"] for f in files], [0o600, 0o600])
        self.assertEqual(files[0]["text"], DRILL.decode("cp932"))
        self.assertEqual(files[1]["text"], "7 行　選択しに正解がありません\r\n")
        self.assertEqual(self.left_copies(), [])

    def test_names_with_spaces_quotes_and_a_leading_dash(self):
        name = "-it's a \"drill\" $HOME.eds"
        self.put(name, DRILL)
        self.assertEqual(self.run_edit(["--", name], [step((0, "set", 7, "apple pear"))]), 0, self.err)
        self.assertEqual(os.path.basename(self.seen[0]["files"][0]["name"]), name)
        self.assertEqual(self.read(name), DRILL.replace(b"apple orange", b"apple pear"))

    def test_a_read_only_data_file_is_not_written(self):
        self.put("d.eds", DRILL, 0o444)
        status = self.run_edit(["d.eds"], [step((0, "set", 7, "apple pear"))])
        self.assertEqual(status, 1)
        self.assertEqual(self.seen[0]["files"][0]["mode"], 0o400)
        self.assertEqual(self.read("d.eds"), DRILL)
        self.assertIn("d.eds is read-only", self.err)
        self.assertEqual([os.path.basename(k) for k in self.left_copies()], ["d.eds"])

    def test_a_file_changed_meanwhile_by_another_program_keeps_that_change(self):
        self.put("d.eds", DRILL)
        status = self.run_edit(["d.eds"], [step((0, "set", 7, "apple pear"),
                                                (0, "touch_original", 0, self.path("d.eds")))])
        self.assertEqual(status, 1)
        self.assertEqual(self.read("d.eds"), DRILL + b"!")
        self.assertIn("changed by another program", self.err)

    def test_a_file_that_cannot_be_read(self):
        os.mkdir(self.path("dir.eds"))
        self.assertEqual(self.run_edit(["dir.eds"], [step()]), 2)
        self.assertIn("cannot read dir.eds", self.err)
        self.assertEqual(self.seen, [])

    def test_control_characters_of_a_name_do_not_reach_the_terminal(self):
        # ESC and the C1 code CSI (U+009B) in a name would act on the
        # terminal the messages go to.
        name = "\x1b[2J\u009b31m.eds"
        os.mkdir(self.path(name))
        self.assertEqual(self.run_edit([name], [step()]), 2)
        self.assertIn("cannot read \\x1B[2J\\xC2\\x9B31m.eds: Is a directory", self.err)
        self.assertNotIn("\x1b", self.err)
        self.assertNotIn("\u009b", self.err)


class Links(EditTest):
    def test_a_symbolic_link_to_the_data_file_stays_a_link(self):
        os.mkdir(self.path("real"))
        self.put("real/d.eds", DRILL, 0o640)
        os.symlink("real/d.eds", self.path("d.eds"))
        self.assertEqual(self.run_edit(["d.eds"], [step((0, "set", 7, "apple pear"))]), 0, self.err)
        self.assertTrue(os.path.islink(self.path("d.eds")))
        self.assertEqual(self.read("real/d.eds"), DRILL.replace(b"apple orange", b"apple pear"))
        self.assertEqual(stat.S_IMODE(os.stat(self.path("real/d.eds")).st_mode), 0o640)

    def test_a_hard_linked_data_file_is_written_in_place_for_every_name(self):
        self.put("d.eds", DRILL)
        os.link(self.path("d.eds"), self.path("other.eds"))
        inode = os.stat(self.path("d.eds")).st_ino
        self.assertEqual(self.run_edit(["d.eds"], [step((0, "set", 7, "apple pear"))]), 0, self.err)
        mended = DRILL.replace(b"apple orange", b"apple pear")
        self.assertEqual((self.read("d.eds"), self.read("other.eds")), (mended, mended))
        self.assertEqual(os.stat(self.path("d.eds")).st_ino, inode)
        # The old text was kept aside only until the new one was written.
        self.assertEqual(sorted(os.listdir(self.dir)), ["d.eds", "other.eds", "plan.json", "tmp"])

    def test_a_symbolic_link_to_a_hard_linked_data_file_writes_it_for_every_name(self):
        os.mkdir(self.path("real"))
        self.put("real/d.eds", DRILL)
        os.link(self.path("real/d.eds"), self.path("real/other.eds"))
        os.symlink("real/d.eds", self.path("d.eds"))
        self.assertEqual(self.run_edit(["d.eds"], [step((0, "set", 7, "apple pear"))]), 0, self.err)
        mended = DRILL.replace(b"apple orange", b"apple pear")
        self.assertTrue(os.path.islink(self.path("d.eds")))
        self.assertEqual((self.read("real/d.eds"), self.read("real/other.eds")), (mended, mended))
        self.assertEqual(sorted(os.listdir(self.path("real"))), ["d.eds", "other.eds"])

    def test_a_write_that_fails_leaves_the_file_and_every_name_as_it_was(self):
        long_line = "長い行" * 400  # 2400 bytes in Shift-JIS, past the limit
        for linked in (False, True):
            with self.subTest(linked=linked):
                self.put("d.eds", DRILL)
                if linked:
                    os.link(self.path("d.eds"), self.path("other.eds"))
                status = self.run_edit(["d.eds"], [step((0, "set", 7, long_line))], file_size_limit=1024)
                self.assertEqual(status, 1)
                self.assertIn("d.eds was not written (File too large)", self.err)
                self.assertEqual(self.read("d.eds"), DRILL)
                expected = ["d.eds", "plan.json", "tmp"] + (["other.eds"] if linked else [])
                self.assertEqual(sorted(os.listdir(self.dir)), sorted(expected))
                if linked:
                    self.assertEqual(self.read("other.eds"), DRILL)
                    os.unlink(self.path("other.eds"))
                self.assertEqual([os.path.basename(k) for k in self.left_copies()], ["d.eds"])
                shutil.rmtree(self.tmp)
                os.mkdir(self.tmp)

    def test_nothing_is_written_through_the_logs_name_into_another_file(self):
        self.put("d.eds", DRILL)
        os.symlink("d.eds", self.path("d.log"))
        self.put("notes.txt", b"mine\n")
        os.symlink("notes.txt", self.path("e.log"))
        status = self.run_edit(["d.eds", "d.log", "e.log"],
                               [step((1, "put", 0, "written to the log\n"), (2, "put", 0, "also\n"))])
        self.assertEqual(status, 1)
        self.assertEqual((self.read("d.eds"), self.read("notes.txt")), (DRILL, b"mine\n"))
        self.assertTrue(os.path.islink(self.path("d.log")) and os.path.islink(self.path("e.log")))

    def test_a_hard_linked_log_becomes_a_file_of_its_own(self):
        self.put("d.eds", DRILL)
        os.link(self.path("d.eds"), self.path("d.log"))
        self.assertEqual(self.run_edit(["d.eds", "d.log"], [step((1, "put", 0, "log\n"))]), 0, self.err)
        self.assertEqual((self.read("d.eds"), self.read("d.log")), (DRILL, b"log\r\n"))


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


# Lines of ASCII and Japanese text: the copy is some 22 KiB, and twice that
# fits a 64 KiB file system.
MANY_LINES = b"".join(b"%03d " % i + sjis("りんご") + b" apple orange grape\r\n" for i in range(700))
# A shell command that fills the file system of DIR up to KEEP bytes free.
FILL = 'head -c 1G /dev/zero > "{dir}/fill" 2>/dev/null; truncate -s -{keep} "{dir}/fill"'
AS_NOBODY = 65534


class NothingLost(EditTest):
    """The data file keeps its bytes whenever the copy may be cut, the name
    no longer leads to the file loaded, or the file cannot be written whole;
    and it is written where only its own room or rights allow."""

    def small_fs(self, path):
        if os.geteuid() != 0:
            self.skipTest("mounting a small file system needs the superuser")
        os.makedirs(path, exist_ok=True)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", path],
                          capture_output=True).returncode != 0:
            self.skipTest("no small file system can be mounted")
        self.addCleanup(subprocess.run, ["umount", "-l", path])

    def as_nobody(self, *paths):
        """The paths (and the test's directory, where the editor keeps what
        it saw) made the ordinary user's; the editor that user can run."""
        if os.geteuid() != 0 or not os.access("/usr/bin/python3", os.X_OK):
            self.skipTest("an ordinary user is needed, and only the superuser can become one")
        # A checkout under a directory only its owner may enter (mktemp -d)
        # holds a program that user cannot run.
        if subprocess.run(["runuser", "-u", "nobody", "--", "test", "-x", ECK_EDIT]).returncode != 0:
            self.skipTest("the ordinary user cannot reach the program built here")
        for p in (self.dir, *paths):
            os.chown(p, AS_NOBODY, AS_NOBODY)
        os.chmod(self.dir, 0o755)
        return f"/usr/bin/python3 {EDITOR_SCRIPT}"

    def test_a_copy_the_editor_may_not_have_saved_whole_is_kept_and_not_written(self):
        self.small_fs(self.tmp)
        mended = MANY_LINES.replace(b"000 ", b"new ")
        # The editor's save cut short where another program took the room.
        cut = 'truncate -s 9999 "$COPY"'
        # name, what happens on the copies' file system after the change,
        # expected status, the data file's bytes after, the message
        cases = [
            ("full, the copy cut", [cut, FILL.format(dir=self.tmp, keep=0)], 1, MANY_LINES, "is full"),
            ("full, the copy whole", [FILL.format(dir=self.tmp, keep=0)], 1, MANY_LINES, "is full"),
            ("nearly full, the copy cut mid-line", [cut, FILL.format(dir=self.tmp, keep="8K")], 1, MANY_LINES,
             "lost the line end of its last line"),
            ("nearly full, the copy whole", [FILL.format(dir=self.tmp, keep="8K")], 0, mended, ""),
        ]
        for name, commands, status, expected, message in cases:
            with self.subTest(name):
                self.put("d.eds", MANY_LINES)
                plan = [step((0, "set", 1, "new " + "りんご apple orange grape"),
                             *[(0, "sh", 0, c) for c in commands])]
                self.assertEqual(self.run_edit(["d.eds"], plan), status, self.err)
                self.assertEqual(sha256(self.path("d.eds")), hashlib.sha256(expected).hexdigest())
                self.assertIn(message, self.err)
                os.unlink(os.path.join(self.tmp, "fill"))
                if status:
                    kept = self.left_copies()
                    self.assertEqual([os.path.basename(k) for k in kept], ["d.eds"])
                    self.assertIn("is kept in " + os.path.join(self.tmp, kept[0]), self.err)
                    shutil.rmtree(os.path.join(self.tmp, os.path.dirname(kept[0])))
                self.assertEqual(self.left_copies(), [])

    def test_copies_go_beside_the_data_file_when_the_temporary_directory_has_no_room(self):
        self.small_fs(self.tmp)
        subprocess.run(FILL.format(dir=self.tmp, keep="40K"), shell=True)
        self.put("d.eds", MANY_LINES)
        self.assertEqual(self.run_edit(["d.eds"], [step((0, "set", 1, "new"))]), 0, self.err)
        copy = self.seen[0]["files"][0]
        self.assertEqual(os.path.dirname(os.path.dirname(copy["name"])), self.dir)
        self.assertTrue(os.path.basename(os.path.dirname(copy["name"])).startswith(".eck-edit-"))
        self.assertEqual((copy["dir_mode"], copy["mode"]), (0o700, 0o600))
        self.assertEqual(self.read("d.eds"), b"new\r\n" + MANY_LINES.split(b"\r\n", 1)[1])
        self.assertEqual(sorted(os.listdir(self.dir)), ["d.eds", "plan.json", "tmp"])

    def test_a_name_that_no_longer_leads_to_the_file_loaded_is_not_written(self):
        # name, what another program does to the name meanwhile, the message
        cases = [
            ("a symbolic link to a file of the same text",
             "cp d.eds elsewhere.eds && ln -sf elsewhere.eds d.eds", "a symbolic link took its place"),
            ("another file of the same text renamed over it",
             "cp d.eds elsewhere.eds && cp d.eds new.eds && mv new.eds d.eds", "another file took its place"),
            ("made read-only", "chmod 444 d.eds", "was made read-only while it was edited"),
        ]
        for name, command, message in cases:
            with self.subTest(name):
                self.put("d.eds", DRILL)
                status = self.run_edit(["d.eds"], [step((0, "set", 7, "apple pear"), (0, "sh", 0, command))])
                self.assertEqual(status, 1)
                self.assertIn(f"d.eds {'was' if 'read-only' in name else 'is not the file'}", self.err)
                self.assertIn(message, self.err)
                for f in ("d.eds", "elsewhere.eds"):
                    if os.path.exists(self.path(f)):
                        self.assertEqual(sha256(self.path(f)), hashlib.sha256(DRILL).hexdigest(), f)
                for f in ("d.eds", "elsewhere.eds"):
                    if os.path.lexists(self.path(f)):
                        os.unlink(self.path(f))
                shutil.rmtree(self.tmp)
                os.mkdir(self.tmp)
        # The link's own target swapped: the file behind the link is
        # another one now.
        self.put("real.eds", DRILL)
        os.symlink("real.eds", self.path("d.eds"))
        status = self.run_edit(["d.eds"], [step((0, "set", 7, "apple pear"),
                                                (0, "sh", 0, "cp real.eds other.eds && ln -sf other.eds d.eds"))])
        self.assertEqual(status, 1)
        self.assertIn("another file took its place", self.err)
        self.assertEqual((self.read("real.eds"), self.read("other.eds")), (DRILL, DRILL))

    def test_a_hard_linked_file_with_a_long_name_is_written(self):
        name = "長" * 83 + ".eds"  # 253 bytes: the backup's suffix does not fit after it
        self.put(name, DRILL)
        os.link(self.path(name), self.path("other.eds"))
        self.assertEqual(self.run_edit([name], [step((0, "set", 7, "apple pear"))]), 0, self.err)
        mended = DRILL.replace(b"apple orange", b"apple pear")
        self.assertEqual((self.read(name), self.read("other.eds")), (mended, mended))
        self.assertEqual(sorted(os.listdir(self.dir)), sorted([name, "other.eds", "plan.json", "tmp"]))

    def test_the_old_text_is_kept_among_the_copies_when_the_data_disk_is_full(self):
        data = self.path("data")
        self.small_fs(data)
        self.put("data/d.eds", DRILL)
        os.link(self.path("data/d.eds"), self.path("data/other.eds"))
        plan = [step((0, "set", 7, "apple pear"), (0, "sh", 0, FILL.format(dir=data, keep=0)))]
        self.assertEqual(self.run_edit(["data/d.eds"], plan), 0, self.err)
        mended = DRILL.replace(b"apple orange", b"apple pear")
        self.assertEqual((self.read("data/d.eds"), self.read("data/other.eds")), (mended, mended))
        self.assertEqual(sorted(os.listdir(data)), ["d.eds", "fill", "other.eds"])
        self.assertEqual(self.left_copies(), [])

    def test_a_file_in_a_directory_the_user_cannot_write_is_written_in_place(self):
        # A directory of the superuser's; the file is the user's, with one
        # name or with two.
        self.as_nobody()  # skips where no ordinary user can run eck-edit
        closed = self.path("closed")
        for linked in (False, True):
            with self.subTest(linked=linked):
                os.mkdir(closed, 0o755)
                self.put("closed/d.eds", DRILL)
                if linked:
                    os.link(self.path("closed/d.eds"), self.path("closed/other.eds"))
                editor = self.as_nobody(self.path("closed/d.eds"), self.tmp)
                inode = os.stat(self.path("closed/d.eds")).st_ino
                status = self.run_edit(["closed/d.eds"], [step((0, "set", 7, "apple pear"))], editor=editor,
                                       user=AS_NOBODY)
                self.assertEqual(status, 0, self.err)
                mended = DRILL.replace(b"apple orange", b"apple pear")
                self.assertEqual(self.read("closed/d.eds"), mended)
                self.assertEqual(os.stat(self.path("closed/d.eds")).st_ino, inode)
                if linked:
                    self.assertEqual(self.read("closed/other.eds"), mended)
                self.assertEqual(sorted(os.listdir(closed)), ["d.eds"] + (["other.eds"] if linked else []))
                self.assertEqual(self.left_copies(), [])
                shutil.rmtree(closed)

    def test_a_working_copy_that_cannot_be_written_says_why(self):
        self.put("d.eds", MANY_LINES)
        self.assertEqual(self.run_edit(["d.eds"], [step()], file_size_limit=4096), 2)
        self.assertRegex(self.err, r"cannot write the working copy .*/d\.eds: File too large")
        self.assertEqual(self.seen, [])
        self.assertEqual(self.read("d.eds"), MANY_LINES)
        self.assertEqual(self.left_copies(), [])


class Editors(EditTest):
    def fake(self, name, target=None):
        """A program of that name in bin/ that runs the scripted editor, or a
        link of that name to target."""
        bin_dir = self.path("bin")
        os.makedirs(bin_dir, exist_ok=True)
        path = os.path.join(bin_dir, name)
        if target:
            os.symlink(target, path)
        else:
            with open(path, "w") as f:
                f.write(f"#!/bin/sh\nexec {sys.executable} {EDITOR_SCRIPT} \"$@\"\n")
            os.chmod(path, 0o755)
        return bin_dir

    def test_visual_before_editor_and_vi_family_in_split_windows(self):
        self.put("d.eds", DRILL)
        bin_dir = self.fake("vim")
        self.fake("vi", "vim")
        self.fake("other")
        self.fake("vi-not-vim", "other")
        path = f"{bin_dir}:{os.environ['PATH']}"
        cases = [
            ({"VISUAL": "vim", "EDITOR": "other"}, ["-O"]),
            ({"VISUAL": "", "EDITOR": "vi"}, ["-O"]),
            ({"EDITOR": "other"}, []),
            ({"EDITOR": "vi-not-vim"}, []),
        ]
        for env, flags in cases:
            with self.subTest(env):
                editor = env.pop("EDITOR")
                env["PATH"] = path
                self.assertEqual(self.run_edit(["d.eds", "d.log"], [step()], editor=editor, env_extra=env), 0,
                                 self.err)
                argv = self.seen[0]["argv"]
                self.assertEqual(argv[:-2], flags)
                self.assertEqual([os.path.basename(a) for a in argv[-2:]], ["d.eds", "d.log"])

    def test_a_setting_with_arguments_runs_in_the_shell_with_the_files_apart(self):
        self.put("a;b $(x).eds", DRILL)
        # The setting's own quoting is the shell's; the file names never are.
        editor = f"'{sys.executable}' {EDITOR_SCRIPT}"
        self.assertEqual(self.run_edit(["a;b $(x).eds"], [step((0, "set", 7, "apple kiwi"))], editor=editor), 0,
                         self.err)
        self.assertEqual(os.path.basename(self.seen[0]["argv"][0]), "a;b $(x).eds")
        self.assertEqual(self.read("a;b $(x).eds"), DRILL.replace(b"apple orange", b"apple kiwi"))

    def test_an_editor_that_cannot_start(self):
        self.put("d.eds", DRILL)
        self.assertEqual(self.run_edit(["d.eds"], [step()], editor="no-such-editor-here"), 1)
        self.assertIn("could not be started", self.err)
        self.assertEqual(self.left_copies(), [])

    def test_a_shift_jis_terminal_gets_the_original_files(self):
        locales = self.path("locales")
        os.mkdir(locales)
        made = subprocess.run(["localedef", "-c", "-i", "ja_JP", "-f", "SHIFT_JIS", os.path.join(locales, "ja_JP.SJIS")],
                              capture_output=True)
        if not os.path.isdir(os.path.join(locales, "ja_JP.SJIS")):
            self.fail(f"localedef made no Shift-JIS locale: {made.stderr.decode()}")
        self.put("-d.eds", DRILL)
        env = {"LC_ALL": "ja_JP.SJIS", "LOCPATH": locales}
        self.assertEqual(self.run_edit(["--", "-d.eds"], [step((0, "put", 0, "x"))], env_extra=env), 0, self.err)
        self.assertEqual(self.seen[0]["argv"], ["./-d.eds"])
        self.assertEqual(self.read("-d.eds"), b"x")
        self.assertEqual(self.left_copies(), [])


EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


class LeaveOrWriteTheOthers(EditTest):
    def test_the_three_answers(self):
        # Lines 6 and 9 mended, line 7 given an emoji.
        plan = [step((0, "set", 6, "りんごは何？"), (0, "set", 7, "apple 🍎"), (0, "set", 9, "果実"))]
        mended = DRILL.replace(sjis("りんごは英語で？"), sjis("りんごは何？")).replace(
            sjis("@apple\r\n果物"), sjis("@apple\r\n果実"))
        for answers, expected in ((b"l\n", DRILL), (b"w\n", mended), (b"x\nW\n", mended)):
            with self.subTest(answers):
                self.put("d.eds", DRILL)
                self.assertEqual(self.run_edit(["d.eds"], plan, answers), 0, self.err)
                self.assertEqual(self.read("d.eds"), expected)
                self.assertIn("d.eds, line 7: '🍎' (U+1F34E) cannot be written in Shift-JIS", self.err)
                # The copy is kept, said to be UTF-8, with the line that
                # makes a data file of it.
                kept = self.left_copies()
                self.assertEqual([os.path.basename(k) for k in kept], ["d.eds"])
                copy = os.path.join(self.tmp, kept[0])
                self.assertIn(f"is kept in {copy}; it is UTF-8 text", self.err)
                self.assertIn(f"eck-edit --convert {copy} d.eds --force", self.err)
                shutil.rmtree(self.tmp)
                os.mkdir(self.tmp)


class MakeDataFiles(EditTest):
    def convert(self, *args):
        return self.run_edit(["--convert", *args], [])

    def test_every_example_converts_back_to_its_own_bytes(self):
        names = sorted(n for n in os.listdir(EXAMPLES) if n.endswith(".eds"))
        self.assertGreater(len(names), 5)
        for name in names:
            with self.subTest(name):
                with open(os.path.join(EXAMPLES, name), "rb") as f:
                    data = f.read()
                self.put(name + ".txt", data.decode("cp932").encode("utf-8"))
                self.assertEqual(self.convert(name + ".txt", name), 0, self.err)
                self.assertEqual(self.read(name), data)

    def test_text_table(self):
        lines = [f"line {n}" for n in range(1, 21)]
        # name, text, options, expected status, expected bytes (None: no
        # file), texts the messages hold
        cases = [
            ("é, – and an emoji on line 15", "\n".join(lines[:14] + ["café – 🍎 x"] + lines[15:]) + "\n", [], 1, None,
             ["line 15, column 4: 'é' (U+00E9)", "line 15, column 6: '–' (U+2013)",
              "line 15, column 8: '🍎' (U+1F34E)", "d.eds was not written"]),
            ("bytes that are not UTF-8", b"ok\n\x82\xa0\n", [], 1, None, ["line 2, column 1: a byte that is not UTF-8"]),
            ("LF kept", "一\n二", [], 0, sjis("一\n二"), []),
            ("CR LF kept", "一\r\n二\r\n", [], 0, sjis("一\r\n二\r\n"), []),
            ("--crlf", "一\n二\n", ["--crlf"], 0, sjis("一\r\n二\r\n"), []),
            ("a byte-order mark dropped", "\ufeff一\n", [], 0, sjis("一\n"), []),
        ]
        for name, text, options, status, expected, messages in cases:
            with self.subTest(name):
                self.put("t.txt", text if isinstance(text, bytes) else text.encode("utf-8"))
                self.assertEqual(self.convert(*options, "t.txt", "d.eds"), status, self.err)
                if expected is None:
                    self.assertFalse(os.path.lexists(self.path("d.eds")))
                else:
                    self.assertEqual(self.read("d.eds"), expected)
                    os.unlink(self.path("d.eds"))
                for m in messages:
                    self.assertIn(m, self.err)
                self.assertEqual(sorted(os.listdir(self.dir)), ["plan.json", "t.txt", "tmp"], "nothing else is left")

    def test_an_existing_data_file_or_link(self):
        self.put("t.txt", "新\n".encode("utf-8"))
        self.put("d.eds", DRILL)
        self.assertEqual(self.convert("t.txt", "d.eds"), 1)
        self.assertIn("d.eds was not written: it exists; give --force", self.err)
        self.assertEqual(self.read("d.eds"), DRILL)
        self.assertEqual(self.convert("--force", "t.txt", "d.eds"), 0, self.err)
        self.assertEqual(self.read("d.eds"), sjis("新\n"))
        # A link is a file there too; forced, the file it leads to is
        # written and the link stays.
        self.put("real.eds", DRILL)
        os.symlink("real.eds", self.path("link.eds"))
        self.assertEqual(self.convert("t.txt", "link.eds"), 1)
        self.assertEqual(self.read("real.eds"), DRILL)
        self.assertEqual(self.convert("t.txt", "--force", "link.eds"), 0, self.err)
        self.assertEqual((os.readlink(self.path("link.eds")), self.read("real.eds")), ("real.eds", sjis("新\n")))
        # A link that leads nowhere makes no file where it points.
        os.symlink("elsewhere/new.eds", self.path("dangling.eds"))
        os.mkdir(self.path("elsewhere"))
        self.assertEqual(self.convert("--force", "t.txt", "dangling.eds"), 1)
        self.assertIn("a symbolic link that leads to no file", self.err)
        self.assertEqual(os.listdir(self.path("elsewhere")), [])
        self.assertEqual(self.convert("missing.txt", "x.eds"), 2)
        self.assertIn("cannot read missing.txt", self.err)

    def test_forced_over_a_hard_linked_data_file_every_name_holds_the_new_text(self):
        # Written as the editor step writes such a file: in place, for the
        # name given, a symbolic link to it, and every other hard link; no
        # copy of the old text is left.
        self.put("t.txt", "新\n".encode("utf-8"))
        for target in ("d.eds", "link.eds"):
            with self.subTest(target):
                self.put("d.eds", DRILL)
                os.link(self.path("d.eds"), self.path("other.eds"))
                if target == "link.eds":
                    os.symlink("d.eds", self.path("link.eds"))
                self.assertEqual(self.convert("--force", "t.txt", target), 0, self.err)
                self.assertEqual((self.read("d.eds"), self.read("other.eds")), (sjis("新\n"), sjis("新\n")))
                self.assertTrue(os.path.samefile(self.path("d.eds"), self.path("other.eds")))
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 sorted(["d.eds", "other.eds", "plan.json", "t.txt", "tmp"] +
                                        (["link.eds"] if target == "link.eds" else [])))
                for name in ("d.eds", "other.eds", "link.eds"):
                    if os.path.lexists(self.path(name)):
                        os.unlink(self.path(name))

    def test_a_new_drill_made_meanwhile_by_another_program_is_kept(self):
        # The name was free when the editor opened; a file another program
        # puts there while the editor runs is not written over, and the
        # copy is kept with the line that writes it over on purpose.
        plan = [step((0, "sh", 0, "printf theirs > n.eds"))]
        self.assertEqual(self.run_edit(["--new", "n.eds"], plan), 1, self.err)
        self.assertEqual(self.read("n.eds"), b"theirs")
        kept = self.left_copies()
        self.assertEqual([os.path.basename(k) for k in kept], ["n.eds"])
        self.assertIn(f"eck-edit --convert {os.path.join(self.tmp, kept[0])} n.eds --force", self.err)

    def test_new_drill_from_the_editor(self):
        emoji = step((0, "set", 15, "run の過去形は ran です。🏃"))
        mend = step((0, "set", 15, "run の過去形は ran です。"))
        cases = [
            # name, plan, answers, options, status, whether made, a message
            ("the example as it is", [step()], b"", [], 0, True, ""),
            ("an emoji, edited again", [emoji, mend], b"e\n", [], 0, True, "line 15, column 18: '🏃' (U+1F3C3)"),
            ("an emoji, left", [emoji], b"l\n", [], 1, False, "n.eds, line 15, column 18: '🏃' (U+1F3C3)"),
            ("the editor fails", [step(exit=3)], b"", [], 1, False, "ended with status 3"),
            ("--crlf", [step()], b"", ["--crlf"], 0, True, ""),
        ]
        for name, plan, answers, options, status, made, message in cases:
            with self.subTest(name):
                self.assertEqual(self.run_edit(["--new", *options, "n.eds"], plan, answers), status, self.err)
                self.assertEqual(len(self.seen), len(plan))
                self.assertIn(message, self.err)
                self.assertEqual(self.seen[0]["files"][0]["name"].rsplit("/", 1)[1], "n.eds")
                shown = self.seen[0]["files"][0]["text"]
                for kind in ("0 0\n", "0 1\n", "1 2\n"):
                    self.assertIn(kind, shown)
                if made:
                    expected = sjis(shown)
                    if options:
                        expected = expected.replace(b"\n", b"\r\n")
                    self.assertEqual(self.read("n.eds"), expected)
                    self.assertEqual(self.left_copies(), [])
                    os.unlink(self.path("n.eds"))
                else:
                    self.assertFalse(os.path.lexists(self.path("n.eds")))
                    kept = self.left_copies()
                    self.assertEqual([os.path.basename(k) for k in kept], ["n.eds"])
                    copy = os.path.join(self.tmp, kept[0])
                    self.assertIn(f"eck-edit --convert {copy} n.eds", self.err)
                    # A copy the editor never changed is not called edited.
                    said = (f"the copy of n.eds is kept, unchanged, in {copy};"
                            if all(not s["edits"] for s in plan) else f"the edited copy of n.eds is kept in {copy};")
                    self.assertIn(said, self.err)
                    self.assertEqual(self.err.count("copy of n.eds"), 1, self.err)
                    shutil.rmtree(self.tmp)
                    os.mkdir(self.tmp)
        # An existing file is refused before the editor opens.
        self.put("n.eds", DRILL)
        self.assertEqual(self.run_edit(["--new", "n.eds"], [step()]), 1)
        self.assertEqual((self.seen, self.read("n.eds")), ([], DRILL))
        self.assertIn("give --force", self.err)


class CommandLine(unittest.TestCase):
    def run_it(self, *args):
        return subprocess.run([ECK_EDIT, *args], capture_output=True, env={"PATH": os.environ["PATH"]})

    def test_help_version_and_usage_errors(self):
        r = self.run_it("--help")
        self.assertEqual(r.returncode, 0)
        for text in (b"VISUAL", b"EDITOR", b"code --wait", b"eck.sys", b"eck-edit(1)"):
            self.assertIn(text, r.stdout)
        r = self.run_it("--version")
        self.assertEqual(r.returncode, 0)
        self.assertEqual(r.stdout.decode().splitlines()[:3], [
            f"eck-edit {VERSION}", "Copyright (c) 2026 the eck authors",
            "License: MIT <https://opensource.org/licenses/MIT>"])
        for args in ([], ["--bogus"]):
            r = self.run_it(*args)
            self.assertEqual(r.returncode, 2)
            self.assertIn(b"Try 'eck-edit --help'", r.stderr)


if __name__ == "__main__":
    unittest.main()
