#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck on a stand-in terminal: a pseudo-terminal whose output this script
# interprets as a terminal would, cell by cell, in the character set of the
# locale, drawing glyphs of ambiguous width (box drawing, "★") one or two
# columns wide and answering the cursor position request from where its own
# cursor stands, or not at all. On each, the frame must stand closed at
# columns 5 and 77 of rows 2 and 24 and the texts in their own columns, in
# UTF-8, EUC-JP and Shift-JIS locales; and escape sequences inside a data
# file must show as placeholders, never reaching the terminal.
set -euo pipefail
eck=$(readlink -f "${ECK:?ECK names the eck binary}")
source_dir=${ECK_SOURCE_DIR:-$(dirname "$0")/../..}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/locales" "$work/hostile"
cp -r "$source_dir/examples" "$work/ex"

# The Japanese locales in a directory of the test's own, from the system's
# locale sources; where these are missing, only the UTF-8 cases run.
charsets="UTF-8"
for cs in EUC-JP SHIFT_JIS; do
  if localedef -i ja_JP -f $cs "$work/locales/ja_JP.$cs" >/dev/null 2>&1 ||
    [ -e "$work/locales/ja_JP.$cs/LC_CTYPE" ]; then
    charsets="$charsets $cs"
  else
    echo "pty_screen_test: no ja_JP.$cs locale can be made here (Debian package locales); not tried" >&2
  fi
done

# A data file whose title line carries an operating system command, a
# screen clear and a bell; the menu shows that line.
printf 'comment\r\nA\x1b]0;PWNED\x07B\x1b[2JC\x1b[31mD 1\r\n1\r\nunit\r\n' >"$work/hostile/a.eds"

python3 - "$eck" "$work" "$charsets" <<'PY'
import codecs, fcntl, os, pty, re, select, struct, sys, termios, time, unicodedata

eck, work, charsets = sys.argv[1], sys.argv[2], sys.argv[3].split()
failures = 0
MENU = "チェックするデータを選びなさい"
PROMPT = "何かキーを押して下さい"


def fail(what):
    global failures
    failures += 1
    print("FAIL: " + what)


class Term:
    """A terminal of 25 rows and 80 columns in one character set."""

    def __init__(self, charset, ambiguous_wide, rows=25, cols=80):
        self.rows, self.cols = rows, cols
        self.wide_amb = ambiguous_wide
        self.codec = {"UTF-8": "utf-8", "EUC-JP": "euc_jp", "SHIFT_JIS": "cp932"}[charset]
        self.charset = charset
        self.grid = [[" "] * (cols + 1) for _ in range(rows + 1)]  # 1-based; "" is a right half
        self.rev = [[False] * (cols + 1) for _ in range(rows + 1)]
        self.row = self.col = 1
        self.reverse = False
        self.odd = []  # control bytes and sequences a terminal would act on unasked
        self.requests = 0
        self.pending = b""

    def width(self, raw, ch):
        if self.charset != "UTF-8":
            return len(raw)  # a two-byte character takes two columns, EUC-JP's 0x8e kana one
        eaw = unicodedata.east_asian_width(ch)
        if eaw in "WF":
            return 2
        return 2 if eaw == "A" and self.wide_amb and ord(ch) > 0x7f else 1

    def put(self, ch, w):
        r, c = self.row, self.col
        if c + w - 1 > self.cols:
            self.odd.append("write past the last column at row %d" % r)
            return
        for x in range(c, c + w):
            if self.grid[r][x] == "" and x - 1 >= 1:
                self.grid[r][x - 1] = " "
            if x + 1 <= self.cols and self.grid[r][x + 1] == "" and self.grid[r][x] != "":
                self.grid[r][x + 1] = " "
            self.grid[r][x] = ""
            self.rev[r][x] = self.reverse
        self.grid[r][c] = ch
        self.col = min(c + w, self.cols)

    def char_length(self, data, i):
        b = data[i]
        if self.charset == "UTF-8":
            return 1 if b < 0x80 else 2 if b < 0xe0 else 3 if b < 0xf0 else 4
        if self.charset == "EUC-JP":
            return 1 if b < 0x80 else 3 if b == 0x8f else 2
        return 1 if b < 0x80 or 0xa1 <= b <= 0xdf else 2

    def feed(self, data, answer):
        data = self.pending + data
        self.pending = b""
        i = 0
        while i < len(data):
            b = data[i]
            if b == 0x1b:
                m = re.compile(rb"\x1b\[([0-9;?>]*)([@-~])").match(data, i)
                if m:
                    self.csi(m.group(1).decode(), chr(m.group(2)[0]), answer)
                    i = m.end()
                    continue
                if i + 1 >= len(data) or (data[i + 1] == ord("[") and not re.compile(rb"\x1b\[[0-9;?>]*[^0-9;?>]").match(data, i)):
                    self.pending = data[i:]
                    return
                if data[i + 1] in b"()" and i + 2 < len(data):
                    i += 3
                    continue
                if data[i + 1] in b"=>78":
                    i += 2
                    continue
                self.odd.append("sequence %r" % data[i:i + 6])
                i += 1
                continue
            if b == 0x0d:
                self.col = 1
            elif b == 0x0a:
                self.row = min(self.row + 1, self.rows)
            elif b in (0x07, 0x0e, 0x0f):
                pass
            elif b < 0x20 or b == 0x7f:
                self.odd.append("control byte 0x%02x" % b)
            else:
                n = self.char_length(data, i)
                if i + n > len(data):
                    self.pending = data[i:]
                    return
                raw = data[i:i + n]
                try:
                    ch = raw.decode(self.codec)
                except UnicodeDecodeError:
                    self.odd.append("undecodable %r" % raw)
                    ch = "\ufffd"
                self.put(ch, self.width(raw, ch))
                i += n
                continue
            i += 1

    def csi(self, params, final, answer):
        nums = [int(p) if p.isdigit() else 0 for p in params.lstrip("?>").split(";")] if params else []
        if final in "Hf":
            self.row = max(1, min(nums[0] if nums and nums[0] else 1, self.rows))
            self.col = max(1, min(nums[1] if len(nums) > 1 and nums[1] else 1, self.cols))
        elif final == "J":
            whole = nums[:1] in ([2], [3])
            for r in range(1, self.rows + 1):
                for c in range(1, self.cols + 1):
                    if whole or (r, c) >= (self.row, self.col):
                        self.grid[r][c] = " "
                        self.rev[r][c] = False
        elif final == "K":
            for c in range(self.col, self.cols + 1):
                self.grid[self.row][c] = " "
        elif final == "m":
            for n in nums or [0]:
                if n == 0 or n == 27:
                    self.reverse = False
                elif n == 7:
                    self.reverse = True
        elif final == "n" and params == "6":
            self.requests += 1
            if answer:
                answer("\x1b[%d;%dR" % (self.row, self.col))
        elif final in "hlrtABCDG":
            pass
        else:
            self.odd.append("sequence CSI %s%s" % (params, final))

    def text(self, row, col, n):
        return "".join(self.grid[row][col:col + n])


def run(directory, charset, ambiguous_wide, answers, steps=((MENU, b"\x03"),)):
    """Runs eck, and at each step waits for a text to show and settle, then
    types the keys; a step without keys ends the run with SIGTERM."""
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm", "LOCPATH": os.path.join(work, "locales")}
    env["LANG"] = "C.UTF-8" if charset == "UTF-8" else "ja_JP." + charset
    term = Term(charset, ambiguous_wide)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execve(eck, [eck], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    answer = (lambda s: os.write(fd, s.encode())) if answers else None
    raw = b""
    for text, keys in steps:
        want = text.encode(term.codec)
        seen = len(raw)
        deadline = time.time() + 30
        quiet_since = None
        while time.time() < deadline:
            r, _, _ = select.select([fd], [], [], 0.05)
            if r:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:
                    break
                raw += chunk
                term.feed(chunk, answer)
                quiet_since = None
            elif want in raw[seen:]:
                quiet_since = quiet_since or time.time()
                if time.time() - quiet_since > 0.3:
                    break
        if want not in raw[seen:]:
            fail("%s: %r did not show" % (charset, text))
        if keys:
            os.write(fd, keys)
        else:
            os.kill(pid, 15)
    _, status = os.waitpid(pid, 0)
    try:
        while select.select([fd], [], [], 0.1)[0]:
            raw += os.read(fd, 65536)
    except OSError:
        pass
    os.close(fd)
    return term, raw, os.waitstatus_to_exitcode(status)


def check_frame(term, label):
    t = term.text
    for row, left, right in ((2, "┌", "┐"), (24, "└", "┘")):
        if t(row, 5, 1) != left or t(row, 77, 1) != right:
            fail("%s: row %d corners %r %r" % (label, row, t(row, 5, 1), t(row, 77, 1)))
        edge = "".join(ch for ch in term.grid[row][6:77] if ch)
        if set(edge) != {"─"}:
            fail("%s: row %d edge broken: %r" % (label, row, edge))
    for row in range(3, 24):
        if t(row, 5, 1) != "│" or t(row, 77, 1) != "│":
            fail("%s: row %d sides %r %r" % (label, row, t(row, 5, 1), t(row, 77, 1)))
    if t(4, 16, 1) != "チ" or "".join(term.grid[4][16:16 + 2 * len(MENU)]) != MENU:
        fail("%s: the menu title is not at column 16: %r" % (label, t(4, 1, 50)))
    if t(5, 14, 1) != "＞" or "".join(term.grid[5][16:25]) != "amari.eds":
        fail("%s: the first menu line is shifted: %r" % (label, t(5, 1, 40)))
    if not term.rev[2][5] or not term.rev[5][14]:
        fail("%s: the frame or the marker is not reversed" % label)
    if term.odd:
        fail("%s: the terminal was sent %s" % (label, term.odd[:3]))


examples = os.path.join(work, "ex")
for charset in charsets:
    for wide in (False, True):
        for answers in (True, False):
            if charset != "UTF-8" and not wide:
                continue  # every two-byte character is two columns wide there
            label = "%s, ambiguous %s, %s" % (charset, "wide" if wide else "narrow",
                                               "answering" if answers else "not answering")
            if charset == "UTF-8" and wide and not answers:
                continue  # nothing tells such a terminal apart from a narrow one
            term, raw, code = run(examples, charset, wide, answers)
            if term.requests != 1:
                fail("%s: %d cursor position requests" % (label, term.requests))
            check_frame(term, label)
            if code != 130:
                fail("%s: Ctrl-C in the menu ended with %s, not 130" % (label, code))
            # The check's banner, stars among the frame's edge.
            term, raw, code = run(examples, charset, wide, answers, ((MENU, b"\r"), (PROMPT, None)))
            stars = [c for c in range(1, 81) if term.grid[2][c] == "★"]
            if stars != [17, 19, 57, 59] or term.text(2, 5, 1) != "┌" or term.text(2, 77, 1) != "┐":
                fail("%s: banner row %r, stars at %s" % (label, term.text(2, 1, 80), stars))
            if code != 143 or term.odd:
                fail("%s: check screen: status %s, sent %s" % (label, code, term.odd[:3]))

# The hostile title: shown with a placeholder for each control byte, and not
# one of its bytes sent to the terminal as a control byte.
term, raw, code = run(os.path.join(work, "hostile"), "UTF-8", False, True)
row = "".join(term.grid[5][16:60]).rstrip()
want = "a.eds"
if not row.startswith(want):
    fail("hostile title: the menu line reads %r" % row)
title = row[len(want):].strip()
if title != "A?]0;PWNED?B?[2JC?[31mD 1":
    fail("hostile title: shown as %r" % title)
for bad in (b"\x1b]", b"\x1b[2JC", b"\x1b[31mD", b"PWNED\x07"):
    if bad in raw:
        fail("hostile title: %r reached the terminal" % bad)
if term.odd:
    fail("hostile title: the terminal was sent %s" % term.odd[:3])

sys.exit(1 if failures else 0)
PY
echo "pty_screen_test: passed ($charsets)"
