#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What saving the error logs costs: eck-lint with one worker over small data
# files that each have one fault, their old logs beside them, timed with
# and without writing the logs, and (when strace is there) the system calls
# per file of each.
#   bench/log_save_bench.sh [BUILD_DIR] [FILES]
set -euo pipefail
build=${1:-build/bench}
count=${2:-1000}
runs=${RUNS:-5}
lint=$build/bin/eck-lint
[ -x "$lint" ] || { echo "log_save_bench: no $lint; build first (./dev bench)" >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "log_save_bench: hyperfine is needed (./dev bench installs it)" >&2; exit 1; }
lint=$(readlink -f "$lint")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One unit, one choice-kind record whose question line is empty.
printf 'comment\r\ntitle 1\r\n1\r\nunit\r\n0 0\r\n\r\napple orange\r\nthe answer is @apple\r\nabout\r\n' >"$work/f0.eds"
for ((i = 1; i < count; i++)); do cp "$work/f0.eds" "$work/f$i.eds"; done
(cd "$work" && "$lint" -j1 . >/dev/null 2>&1) || true  # the old logs

echo "log_save_bench: $count data files with one fault each, old logs present"
hyperfine --runs "$runs" --warmup 1 -N --ignore-failure \
  "$lint -j1 --no-log $work" "$lint -j1 $work" 2>/dev/null |
  grep -E 'Benchmark|Time' || true
if command -v strace >/dev/null; then
  for mode in --no-log ""; do
    (cd "$work" && strace -c -f -o "$work/strace.txt" "$lint" -j1 $mode . >/dev/null 2>&1) || true
    total=$(awk '/ total$/ {print $(NF-2)}' "$work/strace.txt")
    echo "  system calls per file ${mode:-with logs}: $(echo "scale=1; $total / $count" | bc)"
  done
fi
