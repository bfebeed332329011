#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What starting costs: `eck-lint --version` and eck-lint on one small data
# file, timed in one run beside `true` (a program that does nothing) and
# awk 'END{print NR}' on the same file, each started without a shell, in
# the locale users have (LANG=C.UTF-8). The goal is eck-lint --version
# within 1.15 times the time of true.
#   bench/start_bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/bench}
# The commands take turns in rounds, so that a change in the machine's load
# during the benchmark falls on all of them alike.
rounds=${ROUNDS:-20}
runs=${RUNS:-25}  # starts of each command a round
lint=$build/bin/eck-lint
[ -x "$lint" ] || { echo "start_bench: no $lint; build first (./dev bench)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "start_bench: hyperfine is needed (./dev bench installs it)" >&2; exit 1; }
lint=$(readlink -f "$lint")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$(dirname "${BASH_SOURCE[0]}")/../examples/eitango.eds" "$work/one.eds"
cd "$work"
unset LC_ALL LC_CTYPE LC_MESSAGES
export LANG=C.UTF-8
"$lint" --quiet --no-log one.eds || { echo "start_bench: eck-lint found faults in one.eds" >&2; exit 1; }
true_bin=$(command -v true)
[ "$true_bin" != true ] || true_bin=/bin/true
awk_bin=$(command -v awk)

echo
echo "start_bench: $((rounds * runs)) starts of each, in $rounds rounds, no shell"
for ((r = 1; r <= rounds; r++)); do
  hyperfine -N --style basic --warmup $((r == 1 ? 50 : 5)) --runs "$runs" --export-json "$work/start-$r.json" \
    -n true "$true_bin" \
    -n "eck-lint --version" "$lint --version" \
    -n "eck-lint one file" "$lint --quiet --no-log one.eds" \
    -n awk "$awk_bin 'END{print NR}' one.eds" >/dev/null 2>"$work/hyperfine.err" ||
    { cat "$work/hyperfine.err" >&2; exit 1; }
done
python3 - "$work"/start-*.json <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for r in json.load(open(path))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
t = {name: statistics.median(ts) for name, ts in times.items()}
print("  %-22s %10s %10s %10s" % ("", "median ms", "/ true", "/ awk"))
for name in ("true", "eck-lint --version", "eck-lint one file", "awk"):
    print("  %-22s %10.3f %10.2f %10.2f" % (name, 1000 * t[name], t[name] / t["true"], t[name] / t["awk"]))
r = t["eck-lint --version"] / t["true"]
print("  %-58s %6.2f  %s" % ("eck-lint --version / true (goal: at most 1.15)", r, "met" if r <= 1.15 else "NOT MET"))
PY
