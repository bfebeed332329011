#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck-lint against what the least work over the same bytes costs, every
# figure a ratio to others timed in the same run:
#   awk    awk 'END{print NR}': one pass over every file that only counts
#          its lines, the least a one-pass reader does,
#   floor  bench's lint_floor: each file read five times and its lines found
#          with memchr,
#   cat    the cost of reading the files once,
# on two sets of files without faults: 1000 maximal ones (12 units, 600
# problems, every line at its limit) and 10,000 small ones (one unit, three
# problems); then one large file of ASCII text against one of Shift-JIS text
# of the same size, and the memory of 100,000 files in one directory with
# the default workers against one worker. Every command runs in the locale
# users have, LANG=C.UTF-8. Each goal is printed as met or NOT MET.
#   bench/lint_bench.sh [BUILD_DIR] [MAXIMAL_FILES] [SMALL_FILES] [MANY_FILES]
set -euo pipefail
build=${1:-build/bench}
count=${2:-1000}
small=${3:-10000}
many=${4:-100000}
# The commands take turns, one run each a round, so that a change in the
# machine's load during the benchmark falls on all of them alike.
rounds=${ROUNDS:-7}
lint=$build/bin/eck-lint
floor=$build/bench/lint_floor
for p in "$lint" "$floor"; do
  [ -x "$p" ] || { echo "lint_bench: no $p; build first (./dev bench)" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "lint_bench: hyperfine is needed (./dev bench installs it)" >&2; exit 1; }
lint=$(readlink -f "$lint")
floor=$(readlink -f "$floor")
unset LC_ALL LC_CTYPE LC_MESSAGES
export LANG=C.UTF-8

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python3 "$here/drills.py" "$work/max" "$count" 12 600
python3 "$here/drills.py" "$work/small" "$small" 1 3

# The medians of the rounds' JSON files, and a goal line for a ratio.
cat >"$work/medians.py" <<'PY'
import json, statistics, sys

def medians(paths):
    times = {}
    for path in paths:
        for r in json.load(open(path))["results"]:
            times.setdefault(r["command"], []).extend(r["times"])
    return {name: statistics.median(ts) for name, ts in times.items()}

def goal(text, ratio, bound):
    print("  %-58s %6.2f  %s" % ("%s (goal: at most %g)" % (text, bound), ratio, "met" if ratio <= bound else "NOT MET"))
PY

# Times one set of files and prints each command's time and the ratios the
# goals are stated in.
bench_set() {  # name label
  local dir=$work/$1
  cd "$dir"
  # The files have no faults: eck-lint must find none.
  "$lint" --no-log --quiet . >"$work/lint.out" 2>"$work/lint.err" ||
    { echo "lint_bench: eck-lint found faults" >&2; head -20 "$work/lint.out" "$work/lint.err" >&2; exit 1; }
  [ ! -s "$work/lint.out" ] || { echo "lint_bench: unexpected output" >&2; exit 1; }
  ls ./*.log >/dev/null 2>&1 && { echo "lint_bench: a log was written" >&2; exit 1; }
  cat ./*.eds >/dev/null  # into the page cache
  echo
  echo "lint_bench: $2: $(find . -name '*.eds' | wc -l) files of $(wc -l <drill00000.eds) lines, $(du -sh . | cut -f1) in all"
  for ((r = 1; r <= rounds; r++)); do
    hyperfine --style basic --warmup $((r == 1 ? 1 : 0)) --runs 1 --export-json "$work/$1-$r.json" \
      -n "eck-lint" "'$lint' --quiet --no-log ." \
      -n "eck-lint -j1" "'$lint' --quiet --no-log -j1 ." \
      -n awk "awk 'END{print NR}' ./*.eds >/dev/null" \
      -n floor "'$floor' ./*.eds >/dev/null" \
      -n cat "cat ./*.eds >/dev/null" \
      >/dev/null 2>"$work/hyperfine.err" || { cat "$work/hyperfine.err" >&2; exit 1; }
  done
  python3 - "$1" "$(nproc)" "$work" "$work/$1"-*.json <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from medians import medians, goal
which, procs = sys.argv[1], sys.argv[2]
t = medians(sys.argv[4:])
print("  %d rounds, the median of each command" % len(sys.argv[4:]))
print("  %-26s %10s %10s %10s %10s" % ("", "median s", "/ awk", "/ floor", "/ cat"))
for name in ("eck-lint -j1", "eck-lint", "awk", "floor", "cat"):
    label = name + (" (%s processors)" % procs if name == "eck-lint" else "")
    print("  %-26s %10.4f %10.2f %10.2f %10.2f" % (label, t[name], t[name] / t["awk"], t[name] / t["floor"], t[name] / t["cat"]))
goal("one worker / awk", t["eck-lint -j1"] / t["awk"], 1.0 if which == "max" else 1.5)
goal("default workers / cat", t["eck-lint"] / t["cat"], 0.5)
PY
}

bench_set max "maximal data files"
bench_set small "small data files"

# One file of ASCII text and one of Shift-JIS text, of the same size and
# the same lines: the header of a data file declaring 600 problems, then
# lines of 100 bytes, far more than 600 records hold. The check reads every
# byte of both (the count of lines, the look at the encoding).
mb=${ASCII_MB:-200}
python3 - "$work/text" "$mb" <<'PY'
import os, sys
d, mb = sys.argv[1], int(sys.argv[2])
os.makedirs(d)
lines = mb * 10000
for name, body in (("sjis.eds", "問題文の例です".encode("cp932") * 7 + b"a"), ("ascii.eds", b"q" * 99)):
    assert len(body) == 99
    with open(os.path.join(d, name), "wb") as f:
        f.write(b"comment\nTitle 600\n1\nunit\n")
        chunk = (body + b"\n") * 10000
        for _ in range(lines // 10000):
            f.write(chunk)
PY
cd "$work/text"
cat ./*.eds >/dev/null
echo
echo "lint_bench: one file of $mb MB of ASCII text against one of Shift-JIS text of the same size"
for ((r = 1; r <= rounds; r++)); do
  hyperfine --style basic --warmup $((r == 1 ? 1 : 0)) --runs 1 --export-json "$work/text-$r.json" -i \
    -n ascii "'$lint' --quiet --no-log -j1 ascii.eds" \
    -n sjis "'$lint' --quiet --no-log -j1 sjis.eds" >/dev/null 2>"$work/hyperfine.err" ||
    { cat "$work/hyperfine.err" >&2; exit 1; }
done
python3 - "$work" "$work"/text-*.json <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from medians import medians, goal
t = medians(sys.argv[2:])
print("  ascii %.3f s, Shift-JIS %.3f s" % (t["ascii"], t["sjis"]))
goal("ASCII file / Shift-JIS file", t["ascii"] / t["sjis"], 1.5)
PY
cd "$work"
rm -rf "$work/text"

# Many files in one directory: the peak memory of the default workers
# against one worker, each run several times, the medians compared.
python3 "$here/drills.py" "$work/many" "$many" 1 3
cd "$work/many"
echo
echo "lint_bench: $many small data files in one directory, -r, peak resident memory"
python3 - "$lint" "$rounds" "$work" <<'PY'
import os, statistics, sys
sys.path.insert(0, sys.argv[3])
from medians import goal
lint, rounds = sys.argv[1], int(sys.argv[2])
peaks = {"default": [], "-j1": []}
for _ in range(min(rounds, 5)):
    for name, extra in (("default", []), ("-j1", ["-j1"])):
        pid = os.fork()
        if pid == 0:
            fd = os.open(os.devnull, os.O_WRONLY)
            os.dup2(fd, 1)
            os.dup2(fd, 2)
            os.execv(lint, [lint, "--quiet", "--no-log", "-r"] + extra + ["."])
        _, status, usage = os.wait4(pid, 0)
        peaks[name].append(usage.ru_maxrss / 1024)
m = {name: statistics.median(p) for name, p in peaks.items()}
print("  default workers %.1f MB, one worker %.1f MB" % (m["default"], m["-j1"]))
goal("default workers / one worker, memory", m["default"] / m["-j1"], 1.5)
PY
