#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Each Windows program carries its application manifest, and Windows (here
Wine) starts it by that manifest.

- The manifest is read from the program's own resources (type 24, id 1, as
  Windows reads it), parsed as XML: long paths on, UTF-8 as the process's
  code page, the supported versions 7 to 11, no elevation, and no setting
  of the window's own (DPI, console font) that would change the console.
- Under Wine, eck-lint.exe shows two of those settings at work: a step
  summary file named by an environment variable in a Japanese folder is
  written (the narrow getenv and fopen agree in UTF-8, where the code page
  of a Western Windows had turned the name into question marks), and a
  data file more than 260 characters down a path is checked and its report
  written there. Wine takes long paths with or without the manifest; a real
  Windows machine also needs long paths allowed by its own setting, which
  no test here can change.

ECK_EXE, ECK_LINT_EXE and ECK_EDIT_EXE are the programs, ECK_WINE_RUN the
script that runs a Windows program here (in the prefix WINEPREFIX names),
ECK_SOURCE_DIR the source tree.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

PROGRAMS = {"eck": os.environ.get("ECK_EXE"), "eck-lint": os.environ.get("ECK_LINT_EXE"),
            "eck-edit": os.environ.get("ECK_EDIT_EXE")}
RT_MANIFEST = 24

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
WS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WS_2019 = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"
SUPPORTED = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  # 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  # 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  # 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  # 10 and 11
}


def resources(path):
    """Every resource of a PE file as {(type, id): bytes}, the names taken
    as numbers (a named entry's key holds its name's offset)."""
    data = open(path, "rb").read()
    if data[:2] != b"MZ":
        raise ValueError("not a PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if rsrc_rva == 0:
        return {}
    table = optional + optional_size
    spans = []
    for i in range(sections):
        _, vsize, rva, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
        spans.append((rva, max(vsize, raw_size), raw))

    def at(rva):
        for start, size, raw in spans:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address %#x is in no section" % rva)

    base = at(rsrc_rva)

    def entries(offset):
        named, ids = struct.unpack_from("<HH", data, base + offset + 12)
        for i in range(named + ids):
            key, target = struct.unpack_from("<II", data, base + offset + 16 + 8 * i)
            yield key & 0x7FFFFFFF, target

    found = {}
    for kind, types in entries(0):
        for ident, names in entries(types & 0x7FFFFFFF):
            for _, leaf in entries(names & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                found[(kind, ident)] = data[at(rva):at(rva) + size]
    return found


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def wine(*args, env=None, cwd=None):
    return subprocess.run([os.environ["ECK_WINE_RUN"], *args], stdin=subprocess.DEVNULL, capture_output=True,
                          timeout=120, env=env, cwd=cwd)


class Manifest(unittest.TestCase):
    def test_each_program_carries_the_manifest_windows_reads(self):
        for program, path in PROGRAMS.items():
            with self.subTest(program=program):
                found = resources(path)
                manifests = [key for key in found if key[0] == RT_MANIFEST]
                self.assertEqual(manifests, [(RT_MANIFEST, 1)], "the manifest is not the one resource 1 of type 24")
                root = ET.fromstring(found[(RT_MANIFEST, 1)])
                self.assertEqual(root.tag, ASM_V1 + "assembly")
                self.assertEqual(root.find(ASM_V1 + "assemblyIdentity").get("name"), "eck." + program)
                settings = root.find(ASM_V3 + "application/" + ASM_V3 + "windowsSettings")
                self.assertEqual([s.tag for s in settings], [WS_2016 + "longPathAware", WS_2019 + "activeCodePage"],
                                 "the window settings are long paths and the code page, nothing else")
                self.assertEqual(settings.find(WS_2016 + "longPathAware").text, "true")
                self.assertEqual(settings.find(WS_2019 + "activeCodePage").text, "UTF-8")
                oses = {os_.get("Id") for os_ in root.iter(COMPAT + "supportedOS")}
                self.assertEqual(oses, SUPPORTED)
                level = root.find(".//" + ASM_V3 + "requestedExecutionLevel")
                self.assertEqual(level.get("level"), "asInvoker")


class UnderWine(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.work)
        self.data = os.path.join(os.environ["ECK_SOURCE_DIR"], "examples", "sentaku.eds")

    def test_a_summary_named_in_japanese_is_written(self):
        folder = os.path.join(self.work, "報告 ドリル")
        os.mkdir(folder)
        summary = os.path.join(folder, "summary.md")
        shutil.copy(self.data, os.path.join(self.work, "sentaku.eds"))
        env = dict(os.environ, GITHUB_STEP_SUMMARY=summary)
        done = wine(PROGRAMS["eck-lint"], "--format=github", "--no-log", "sentaku.eds", env=env, cwd=self.work)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertTrue(os.path.isfile(summary), "no step summary in %s: %s" % (folder, os.listdir(folder)))
        self.assertIn("sentaku.eds", read(summary))

    def test_a_data_file_past_260_characters_is_checked_and_reported_there(self):
        deep = self.work
        while len(deep) < 300:
            deep = os.path.join(deep, "ずっと下のフォルダ-" + str(len(deep)))
        os.makedirs(deep)
        target = os.path.join(deep, "sentaku.eds")
        shutil.copy(self.data, target)
        report = os.path.join(deep, "report.txt")
        done = wine(PROGRAMS["eck-lint"], "-o", report, target)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertTrue(os.path.isfile(report), done.stderr)
        self.assertIn("sentaku.eds:", read(report))
        self.assertTrue(os.path.isfile(os.path.join(deep, "sentaku.log")), "no log beside the data file")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
