#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The source tree's layout holds: a file's directory says for which hosts
it builds, and nothing crosses the layers.

- A file of platform/ includes only platform headers of directories built
  for at least its own hosts (a file of platform/ itself, built for every
  host, includes nothing of platform/posix/), and nothing of the front ends
  or the system (edit/, lint/, web/, app/, src/).
- No file outside platform/ and the tests includes a host's own header
  (platform/posix/, windows/, web/, native/, posix_web/), <windows.h> or
  another Win32 header, or asks which host it is built for (#if _WIN32).
  The page's entry points (web/eck_page_main.cpp) are made by the page's
  compiler and take <emscripten.h> for that.
- Every C++ source of the tree is named by the build: by its path (in
  cmake/sources.cmake, as a rule) or in the CMakeLists.txt beside it.

usage: layout_test.py SOURCE_DIR
"""

import os
import re
import subprocess
import sys
import unittest

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("ECK_SOURCE_DIR", ".")

ALL = {"posix", "windows", "web"}
HOSTS = {
    "platform": ALL,
    "platform/testing": ALL,
    "platform/native": {"posix", "windows"},
    "platform/posix_web": {"posix", "web"},
    "platform/posix": {"posix"},
    "platform/windows": {"windows"},
    "platform/web": {"web"},
}
HOST_DIRS = ("platform/posix/", "platform/windows/", "platform/web/", "platform/native/", "platform/posix_web/")
WIN32_HEADERS = {"windows.h", "shellapi.h", "io.h", "winbase.h", "winnt.h", "direct.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
HOST_TEST = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|__EMSCRIPTEN__|__linux__|__APPLE__)\b", re.M)


def tracked(*patterns):
    out = subprocess.run(["git", "-C", ROOT, "ls-files", *patterns], capture_output=True, text=True, check=True)
    return [p for p in out.stdout.split() if "node_modules" not in p]


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def hosts_of(path):
    d = os.path.dirname(path)
    return HOSTS.get(d)


class Layout(unittest.TestCase):
    def test_platform_files_include_headers_of_their_hosts_and_no_front_end(self):
        faults = []
        for path in tracked("platform/*.cpp", "platform/*.h"):
            mine = hosts_of(path)
            self.assertIsNotNone(mine, path + ": a directory of platform/ that names no hosts")
            for kind, header in INCLUDE.findall(read(path)):
                if kind != '"':
                    continue
                top = header.split("/")[0]
                if top in ("edit", "lint", "web", "app", "src"):
                    faults.append(f"{path}: includes {header}, a part above the platform")
                elif top == "platform":
                    theirs = hosts_of(header)
                    if theirs is None or not mine <= theirs:
                        faults.append(f"{path} (built for {sorted(mine)}) includes {header}")
        self.assertEqual(faults, [])

    def test_no_host_code_outside_the_platform(self):
        faults = []
        for path in tracked("*.cpp", "*.h"):
            if path.startswith(("platform/", "tests/")):
                continue
            text = read(path)
            for kind, header in INCLUDE.findall(text):
                if header.startswith(HOST_DIRS):
                    faults.append(f"{path}: includes {header}")
                if kind == "<" and header.lower() in WIN32_HEADERS:
                    faults.append(f"{path}: includes <{header}>")
                if kind == "<" and header == "emscripten.h" and path != "web/eck_page_main.cpp":
                    faults.append(f"{path}: includes <{header}>")
            for m in HOST_TEST.finditer(text):
                faults.append(f"{path}: {m.group(0).strip()}")
        self.assertEqual(faults, [])

    def test_every_source_is_named_by_the_build(self):
        lists = "\n".join(read(p) for p in tracked("CMakeLists.txt", "*/CMakeLists.txt", "cmake/*.cmake"))
        missing = []
        for path in tracked("*.cpp"):
            if path in lists:
                continue
            beside = os.path.join(os.path.dirname(path), "CMakeLists.txt")
            name = os.path.basename(path)
            if os.path.exists(os.path.join(ROOT, beside)) and re.search(r"(^|[\s/{}])" + re.escape(name) + r"\b",
                                                                       read(beside)):
                continue
            missing.append(path)
        self.assertEqual(missing, [], "add them to cmake/sources.cmake")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
