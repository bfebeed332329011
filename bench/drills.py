# SPDX-License-Identifier: MIT
"""Data files without faults for the benchmarks: drills.py DIR COUNT UNITS
PROBLEMS writes COUNT copies of one drill of UNITS units and PROBLEMS
problems, every line at its limit, as DIR/drill00000.eds and on. 12 units
and 600 problems make a maximal data file."""
import os, sys

def fill(text, n):
    """text repeated and cut to exactly n bytes of Shift-JIS, whole characters."""
    out = b""
    for ch in (text * n):
        b = ch.encode("cp932")
        if len(out) + len(b) > n:
            break
        out += b
    return out + b"a" * (n - len(out))

def drill(units, problems):
    lines = [fill("英語の復習ドリル", 68), fill("英単語", 20) + b" %d" % problems, b"%d" % units]
    lines += [fill("単元", 18) + b"%02d" % u for u in range(units)]
    for p in range(problems):
        kind = p % 3
        lines.append(b"%d %d" % (p % units, kind))
        lines.append(fill("次の文の意味を答えなさい。", 68))
        if kind == 0:
            # 14 choices in 90 bytes, the answer among them.
            choices = [b"answer"] + [b"w%04d" % i for i in range(13)]
            choices[-1] += b"x" * (90 - len(b" ".join(choices)))
            lines.append(b" ".join(choices))
            lines.append(fill("正解は", 60) + b" @answer")
        elif kind == 1:
            lines.append(b"")
            lines.append(fill("つづりは", 45) + b" @don't @U.S.A. .")
        else:
            lines.append(b"")
            lines.append(fill("文", 58) + b" I see .")
        lines.append(fill("説明の行です。", 68))
    return b"\r\n".join(lines) + b"\r\n"

directory, count, units, problems = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
data = drill(units, problems)
os.makedirs(directory, exist_ok=True)
for i in range(count):
    with open(f"{directory}/drill{i:05d}.eds", "wb") as f:
        f.write(data)
