#!/usr/bin/env bash
# eck-lint on 1000 maximal data files (12 units, 600 problems, every line at
# its limit, no faults) in one call, timed beside cat of the same files (the
# cost of reading them) and an awk one-liner that only flags lines longer
# than 68 bytes (what a user might write instead).
#   bench/lint_bench.sh [BUILD_DIR] [FILES]
set -euo pipefail
build=${1:-build/bench}
count=${2:-1000}
lint=$build/lint/eck-lint
[ -x "$lint" ] || { echo "lint_bench: no $lint; build first" >&2; exit 1; }
lint=$(cd "$(dirname "$lint")" && pwd)/eck-lint

work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
python3 - "$work" "$count" <<'PY'
import sys
work, count = sys.argv[1], int(sys.argv[2])

def fill(text, n):
    """text repeated and cut to exactly n bytes of Shift-JIS, whole characters."""
    out = b""
    for ch in (text * n):
        b = ch.encode("cp932")
        if len(out) + len(b) > n:
            break
        out += b
    return out + b"a" * (n - len(out))

units = 12
lines = [fill("英語の復習ドリル", 68), fill("英単語", 20) + b" 600", b"12"]
lines += [fill("単元", 18) + b"%02d" % u for u in range(units)]
for p in range(600):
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
data = b"\r\n".join(lines) + b"\r\n"
for i in range(count):
    with open(f"{work}/drill{i:04d}.eds", "wb") as f:
        f.write(data)
PY

cd "$work"
# The files have no faults: eck-lint must find none, and awk flags only the
# choices lines, which may hold 90 bytes.
"$lint" --no-log --quiet . >"$work/lint.out" || { echo "lint_bench: eck-lint found faults" >&2; head -20 "$work/lint.out" >&2; exit 1; }
[ ! -s "$work/lint.out" ] || { echo "lint_bench: unexpected output" >&2; exit 1; }
ls ./*.log >/dev/null 2>&1 && { echo "lint_bench: a log was written" >&2; exit 1; }

size=$(du -sh "$work" | cut -f1)
echo "lint_bench: $count data files of $(wc -l <drill0000.eds) lines each, $size in all"
lint_cmd="'$lint' --quiet --no-log ."
lint1_cmd="'$lint' --quiet --no-log -j1 ."
cat_cmd="cat ./*.eds >/dev/null"
awk_cmd="LC_ALL=C awk 'length > 68 { print FILENAME \":\" FNR }' ./*.eds >/dev/null"
cat ./*.eds >/dev/null  # into the page cache
if command -v hyperfine >/dev/null; then
  hyperfine --warmup 1 --runs 5 -n "eck-lint ($(nproc) processors)" "$lint_cmd" -n "eck-lint -j1" "$lint1_cmd" \
    -n cat "$cat_cmd" -n awk "$awk_cmd"
else
  best() {  # the best of five wall-clock times of a shell command
    local t b=""
    for _ in 1 2 3 4 5; do
      t=$( { TIMEFORMAT=%R; time bash -c "$1" >/dev/null; } 2>&1 )
      if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
    done
    echo "$b"
  }
  l=$(best "$lint_cmd"); l1=$(best "$lint1_cmd"); c=$(best "$cat_cmd"); a=$(best "$awk_cmd")
  printf 'lint_bench: best of 5 runs, wall clock seconds, %s processors\n' "$(nproc)"
  printf '  %-12s %8s\n' eck-lint "$l" "eck-lint -j1" "$l1" cat "$c" awk "$a"
  awk "BEGIN { printf \"  eck-lint is %.2f times as fast as the awk one-liner (goal: more than 1), with -j1 %.2f\\n\", $a / $l, $a / $l1 }"
fi
