#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck-lint on many data files in one call, timed in one run beside
#   floor  bench's lint_floor: each file read five times and its lines found
#          with memchr, the least a checker that reads a file pass by pass
#          can do,
#   cat    the cost of reading the files once,
#   wc -l  counting their lines,
#   awk    a one-liner that only flags lines longer than 68 bytes (what a
#          user might write instead), in the C locale,
# on two sets of files without faults: 1000 maximal ones (12 units, 600
# problems, every line at its limit) and 10,000 small ones (one unit, three
# problems). Every time is reported as a ratio to the others of its run.
#   bench/lint_bench.sh [BUILD_DIR] [MAXIMAL_FILES] [SMALL_FILES]
set -euo pipefail
build=${1:-build/bench}
count=${2:-1000}
small=${3:-10000}
# The commands take turns, one run each a round, so that a change in the
# machine's load during the benchmark falls on all of them alike.
rounds=${ROUNDS:-5}
lint=$build/lint/eck-lint
floor=$build/bench/lint_floor
for p in "$lint" "$floor"; do
  [ -x "$p" ] || { echo "lint_bench: no $p; build first (./dev bench)" >&2; exit 1; }
done
command -v hyperfine >/dev/null || { echo "lint_bench: hyperfine is needed (./dev bench installs it)" >&2; exit 1; }
lint=$(readlink -f "$lint")
floor=$(readlink -f "$floor")

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python3 "$here/drills.py" "$work/max" "$count" 12 600
python3 "$here/drills.py" "$work/small" "$small" 1 3

# Times one set of files and prints each command's time and the ratios the
# goals are stated in.
bench_set() {  # name label
  local dir=$work/$1
  cd "$dir"
  # The files have no faults: eck-lint must find none, and awk flags only
  # the choices lines, which may hold 90 bytes.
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
      -n floor "'$floor' ./*.eds >/dev/null" \
      -n cat "cat ./*.eds >/dev/null" \
      -n "wc -l" "wc -l ./*.eds >/dev/null" \
      -n awk "LC_ALL=C awk 'length > 68 { print FILENAME \":\" FNR }' ./*.eds >/dev/null" \
      >/dev/null 2>"$work/hyperfine.err" || { cat "$work/hyperfine.err" >&2; exit 1; }
  done
  python3 - "$1" "$(nproc)" "$work/$1"-*.json <<'PY'
import json, statistics, sys
which, procs = sys.argv[1], sys.argv[2]
times = {}
for path in sys.argv[3:]:
    for r in json.load(open(path))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
t = {name: statistics.median(ts) for name, ts in times.items()}
print("  %d rounds, the median of each command" % len(sys.argv[3:]))
print("  %-26s %10s %10s %10s %10s" % ("", "median s", "/ floor", "/ cat", "/ awk"))
for name in ("eck-lint -j1", "eck-lint", "floor", "cat", "wc -l", "awk"):
    label = name + (" (%s processors)" % procs if name == "eck-lint" else "")
    print("  %-26s %10.4f %10.2f %10.2f %10.2f" % (label, t[name], t[name] / t["floor"], t[name] / t["cat"], t[name] / t["awk"]))
def goal(text, ratio, ok):
    print("  %-58s %6.2f  %s" % (text, ratio, "met" if ok else "NOT MET"))
if which == "max":
    goal("one worker / floor (goal: at most 2)", t["eck-lint -j1"] / t["floor"], t["eck-lint -j1"] <= 2 * t["floor"])
    goal("awk / one worker (goal: at least 1.5)", t["awk"] / t["eck-lint -j1"], t["awk"] >= 1.5 * t["eck-lint -j1"])
    goal("default workers / cat (goal: at most 1)", t["eck-lint"] / t["cat"], t["eck-lint"] <= t["cat"])
else:
    goal("one worker / awk (goal: at most 2)", t["eck-lint -j1"] / t["awk"], t["eck-lint -j1"] <= 2 * t["awk"])
PY
}

bench_set max "maximal data files"
bench_set small "small data files"
