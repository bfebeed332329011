#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""An editor for tests: its arguments and what it saw are kept in
seen.json beside the plan, and each run does what the next step of the
plan (plan.json) says to the files it was given, in UTF-8.

A step: {"exit": N, "edits": [[file, op, line, text], ...]} where file is
the index of the argument among the file arguments, op is "set", "insert"
or "delete", and line counts from 1; "put" writes text as the whole file;
"bom" puts a UTF-8 byte-order mark before the text, as some editors save;
"touch_original" appends a byte to the path given as text; "sh" runs text
as a shell command in the plan's directory, with COPY set to the file's
copy (what a program beside the editor does meanwhile, or an editor's own
failure)."""

import json
import os
import resource
import stat
import subprocess
import sys

# A test may give eck-edit a small file-size limit; the editor writes its
# copy as large as it likes.
_, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
resource.setrlimit(resource.RLIMIT_FSIZE, (hard, hard))

plan_path = os.environ["ECK_TEST_PLAN"]
seen_path = os.path.join(os.path.dirname(plan_path), "seen.json")
with open(plan_path) as f:
    plan = json.load(f)
seen = []
if os.path.exists(seen_path):
    with open(seen_path) as f:
        seen = json.load(f)
step = plan[len(seen)] if len(seen) < len(plan) else {"exit": 0, "edits": []}

files = [a for a in sys.argv[1:] if a != "-O"]
record = {"argv": sys.argv[1:], "files": []}
for name in files:
    st = os.stat(name)
    parent = os.stat(os.path.dirname(os.path.abspath(name)))
    with open(name, "rb") as f:
        text = f.read()
    record["files"].append({"name": name, "text": text.decode("utf-8", "surrogateescape"),
                            "mode": stat.S_IMODE(st.st_mode), "dir_mode": stat.S_IMODE(parent.st_mode)})
seen.append(record)
with open(seen_path, "w") as f:
    json.dump(seen, f)

for index, op, line, text in step.get("edits", []):
    if op == "touch_original":
        with open(text, "ab") as f:
            f.write(b"!")
        continue
    if op == "sh":
        subprocess.run(text, shell=True, check=True, cwd=os.path.dirname(plan_path),
                       env=dict(os.environ, COPY=os.path.abspath(files[index])))
        continue
    name = files[index]
    with open(name, "rb") as f:
        lines = f.read().decode("utf-8", "surrogateescape").splitlines(keepends=True)
    end = "\r\n" if lines and lines[0].endswith("\r\n") else "\n"
    if op == "set":
        lines[line - 1] = text + (end if lines[line - 1].endswith("\n") else "")
    elif op == "insert":
        lines.insert(line - 1, text + end)
    elif op == "delete":
        del lines[line - 1]
    elif op == "put":
        lines = [text]
    elif op == "bom":
        lines.insert(0, "\ufeff")
    # Written in place, as many editors do, so the copy keeps its mode.
    os.chmod(name, 0o600)
    with open(name, "wb") as f:
        f.write("".join(lines).encode("utf-8", "surrogateescape"))
sys.exit(step.get("exit", 0))
