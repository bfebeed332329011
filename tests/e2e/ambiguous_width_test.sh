#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How eck learns the width of ambiguous glyphs: it asks the terminal for the
# cursor position after one box drawing glyph. Here a stand-in terminal (a
# pseudo-terminal driven by this script) answers as a terminal that draws
# them one column wide, then as one that draws them two wide, and one that
# does not answer at all; the frame's top edge must then be drawn with two
# glyphs per frame piece, one, and two again.
set -euo pipefail
: "${ECK:?ECK names the eck binary}"
ECK=$(readlink -f "$ECK")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
examples=${ECK_SOURCE_DIR:-$here/../..}/examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$examples/." "$work/"

python3 - "$ECK" "$work" <<'PY'
import fcntl, os, pty, select, struct, sys, termios, time

eck, work = sys.argv[1], sys.argv[2]
failures = 0

def run(answer):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.execve(eck, [eck], {"PATH": "/usr/bin:/bin", "TERM": "xterm", "LANG": "C.UTF-8"})
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    out = b""
    answered = False
    deadline = time.time() + 30
    menu = "チェックするデータを選びなさい".encode()
    while time.time() < deadline and menu not in out:
        r, _, _ = select.select([fd], [], [], 0.1)
        if r:
            try:
                out += os.read(fd, 65536)
            except OSError:
                break
        if not answered and b"\x1b[6n" in out:
            answered = True
            if answer is not None:
                os.write(fd, ("\x1b[1;%dR" % answer).encode())
    time.sleep(0.3)
    while select.select([fd], [], [], 0.2)[0]:
        try:
            out += os.read(fd, 65536)
        except OSError:
            break
    os.write(fd, b"\x03")  # Ctrl-C in the menu ends the run
    _, status = os.waitpid(pid, 0)
    return out, answered, os.waitstatus_to_exitcode(status)

for answer, per_piece in ((2, 2), (3, 1), (None, 2)):
    out, asked, code = run(answer)
    if not asked:
        print("FAIL: eck did not ask for the cursor position"); failures += 1
    # The drawing after the question: the frame's top and bottom edges hold
    # 35 horizontal pieces each, besides the corners.
    drawing = out.split(b"\x1b[6n", 1)[-1].decode("utf-8", "replace")
    strokes = drawing.count("─")
    want = 2 * 35 * per_piece + (2 if per_piece == 2 else 0)
    if strokes != want:
        print("FAIL: answer %s: %d horizontal strokes, not %d" % (answer, strokes, want)); failures += 1
    if code != 130:
        print("FAIL: answer %s: Ctrl-C in the menu ended with %d, not 130" % (answer, code)); failures += 1
sys.exit(1 if failures else 0)
PY
echo "ambiguous_width_test: passed"
