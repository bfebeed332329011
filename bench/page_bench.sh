#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck.html against eck-lint in one run (bench/page_bench.js): the check of
# 1000 maximal data files against eck-lint -j1, the opening of them, and the
# browser's memory with 10,000 small ones. Needs the page built in the
# build directory (-DECK_WEB=ON), Chromium and the page tests' driver
# (npm ci in tests/web); without them it says so and measures nothing.
#   bench/page_bench.sh [BUILD_DIR] [FILES] [MANY_FILES]
set -euo pipefail
build=${1:-build/bench}
count=${2:-1000}
many=${3:-10000}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
html=$build/web/eck.html
lint=$build/bin/eck-lint
for need in "$html" "$lint" "$here/../tests/web/node_modules/puppeteer-core"; do
  [ -e "$need" ] || { echo "page_bench: no $need; skipped (./dev bench builds the page and installs the driver)"; exit 0; }
done
command -v node >/dev/null || { echo "page_bench: no node; skipped"; exit 0; }
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
python3 "$here/drills.py" "$work/max" "$count" 12 600
python3 "$here/drills.py" "$work/many" "$many" 1 3
echo
node "$here/page_bench.js" "$(readlink -f "$html")" "$(readlink -f "$lint")" "$work/max" "$work/many"
