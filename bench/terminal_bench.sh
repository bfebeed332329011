#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck in a terminal (a pseudo-terminal this script reads, answering the
# cursor position request as a terminal would):
#   - one whole check cycle of a maximal data file: from RETURN in the menu
#     through both header prompts to the end screen, the time eck takes for
#     each step and the write calls it makes (from /proc/PID/io), the goal
#     being under 10 ms and under 200 writes for the whole cycle;
#   - the time from the start to the whole menu in directories of 10, 1000
#     and 10,000 data files, and for 10,000 against cat writing the menu's
#     own bytes into the same kind of terminal, the goal being at most 2
#     times that.
# Each figure is the median of several runs.
#   bench/terminal_bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/bench}
eck=$build/bin/eck
[ -x "$eck" ] || { echo "terminal_bench: no $eck; build first (./dev bench)" >&2; exit 1; }
eck=$(readlink -f "$eck")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/drills.py" "$work/cycle" 1 12 600
for n in 10 1000 10000; do python3 "$here/drills.py" "$work/menu-$n" "$n" 1 3; done

python3 - "$eck" "$work" "${RUNS:-7}" <<'PY'
import fcntl, os, pty, select, signal, statistics, struct, sys, termios, time

eck, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
MENU = "チェックするデータを選びなさい".encode()
PROMPT = "何かキーを押して下さい".encode()
SECOND_PASS = "問題数上限".encode()  # the second prompt's line, as far as one run of text
NO_ERRORS = "Ｅｒｒｏｒｓ".encode()
QUIET = 0.15  # a screen is whole once this long passes without output


class Eck:
    def __init__(self, directory, argv=None):
        env = {"PATH": "/usr/bin:/bin", "TERM": "xterm", "LANG": "C.UTF-8"}
        argv = argv or [eck]
        self.started = time.monotonic()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(directory)
            os.execve(argv[0], argv, env)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.out = b""

    def writes(self):
        with open("/proc/%d/io" % self.pid) as f:
            for line in f:
                if line.startswith("syscw:"):
                    return int(line.split()[1])
        raise RuntimeError("no write count")

    def screen(self, text, timeout=30):
        """Reads until text has come and the output has stopped; returns the
        time the last byte of that screen came."""
        seen, last = len(self.out), None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r, _, _ = select.select([self.fd], [], [], QUIET)
            if r:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:  # the program ended and closed the terminal
                    if text in self.out[seen:]:
                        return last
                    raise
                last = time.monotonic()
                self.out += chunk
                if b"\x1b[6n" in chunk:
                    os.write(self.fd, b"\x1b[1;2R")
            elif text in self.out[seen:]:
                return last
        raise RuntimeError("%r did not show" % text.decode())

    def key(self, keys):
        os.write(self.fd, keys)
        return time.monotonic()

    def end(self):
        os.kill(self.pid, signal.SIGTERM)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


steps = (("RETURN in the menu to the first prompt", PROMPT),
         ("RETURN to the second prompt", SECOND_PASS),
         ("RETURN to the end screen", NO_ERRORS))
times = {name: [] for name, _ in steps}
counts = {name: [] for name, _ in steps}
for _ in range(runs):
    e = Eck(os.path.join(work, "cycle"))
    e.screen(MENU)
    for name, text in steps:
        before = e.writes()
        sent = e.key(b"\r")
        done = e.screen(text)
        times[name].append((done - sent) * 1000)
        counts[name].append(e.writes() - before)
    e.end()

print("terminal_bench: a check cycle of a maximal data file (12 units, 600 problems), median of %d" % runs)
total_ms = total_writes = 0
for name, _ in steps:
    ms, n = statistics.median(times[name]), statistics.median(counts[name])
    total_ms += ms
    total_writes += n
    print("  %-42s %8.1f ms %6d writes" % (name, ms, n))
print("  %-42s %8.1f ms %6d writes  (goal: under 10 ms and 200 writes: %s)" % (
    "whole cycle", total_ms, total_writes, "met" if total_ms < 10 and total_writes < 200 else "NOT MET"))

print("terminal_bench: from the start to the whole menu, median of %d" % runs)
menu_ms = {}
for n in (10, 1000, 10000):
    got = []
    for _ in range(runs):
        e = Eck(os.path.join(work, "menu-%d" % n))
        got.append((e.screen(MENU) - e.started) * 1000)
        menu_bytes = e.out
        e.end()
    menu_ms[n] = statistics.median(got)
    print("  %6d data files %8.1f ms" % (n, menu_ms[n]))
# The same bytes written by cat, the least a program that shows the menu
# can take, in turn with eck's own runs so that the load falls on both.
with open(os.path.join(work, "menu.bytes"), "wb") as f:
    f.write(menu_bytes)
pairs = []
for _ in range(runs):
    e = Eck(os.path.join(work, "menu-10000"))
    ours = e.screen(MENU) - e.started
    e.end()
    c = Eck(work, ["/bin/cat", os.path.join(work, "menu.bytes")])
    theirs = c.screen(MENU) - c.started
    os.waitpid(c.pid, 0)
    os.close(c.fd)
    pairs.append((ours, theirs))
ratio = statistics.median(a / b for a, b in pairs)
print("  the menu of 10,000 files by eck %.1f ms, its %d bytes by cat %.1f ms" % (
    1000 * statistics.median(a for a, _ in pairs), len(menu_bytes), 1000 * statistics.median(b for _, b in pairs)))
print("  %-58s %6.2f  %s" % ("first menu of 10,000 files / cat of its bytes (goal: at most 2)", ratio,
                             "met" if ratio <= 2 else "NOT MET"))
PY
