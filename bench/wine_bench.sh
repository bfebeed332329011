#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck-lint.exe under Wine: the time it takes for each small data file, from
# one run over 400 files and one over a single file, in turn, the difference
# divided among the 399 more. The goal is under 3 ms a file. Runs only where
# the Windows programs are built (./dev test or ./dev windows builds them)
# and Wine is there; it says so otherwise.
#   [WINDOWS_BUILD=DIR] bench/wine_bench.sh   (./dev bench runs it)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
exe=
for d in "${WINDOWS_BUILD:-}" "$root/build/windows-release" "$root/build/windows"; do
  [ -n "$d" ] && [ -f "$d/bin/eck-lint.exe" ] && { exe="$d/bin/eck-lint.exe"; break; }
done
wine_there=0
{ command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; } && wine_there=1
if [ -z "$exe" ] || [ "$wine_there" = 0 ]; then
  echo "wine_bench: no eck-lint.exe built or no Wine; not measured"
  exit 0
fi
command -v hyperfine >/dev/null || { echo "wine_bench: hyperfine is needed (./dev bench installs it)" >&2; exit 1; }
rounds=${ROUNDS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/drills.py" "$work/many" 400 1 3
mkdir "$work/one"
cp "$work/many/drill00000.eds" "$work/one/"
run="$root/cmake/wine-run"
"$run" "$exe" --version >/dev/null 2>&1  # the Wine prefix made and its server started
for ((r = 1; r <= rounds; r++)); do
  hyperfine --style basic --warmup $((r == 1 ? 1 : 0)) --runs 1 --export-json "$work/wine-$r.json" \
    -n one "cd '$work/one' && '$run' '$exe' --quiet --no-log -j1 ." \
    -n many "cd '$work/many' && '$run' '$exe' --quiet --no-log -j1 ." >/dev/null 2>"$work/hyperfine.err" ||
    { cat "$work/hyperfine.err" >&2; exit 1; }
done
python3 - "$work"/wine-*.json <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for r in json.load(open(path))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
t = {name: statistics.median(ts) for name, ts in times.items()}
per_file = (t["many"] - t["one"]) / 399 * 1000
print("wine_bench: eck-lint.exe under Wine, one file %.0f ms, 400 files %.0f ms" % (1000 * t["one"], 1000 * t["many"]))
print("  %-58s %6.2f  %s" % ("ms for each small file (goal: under 3)", per_file, "met" if per_file < 3 else "NOT MET"))
PY
