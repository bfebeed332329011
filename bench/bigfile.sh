#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Very large data files: one of 10 MB with 100 000 lines and one of 100 MB
# with a million lines, each checked whole by eck-lint (the check without a
# screen) and the larger one by eck itself in a terminal. Reports the peak
# resident memory, which must stay under 64 MB, and the time of each, which
# must grow no faster than the file.
#   bench/bigfile.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: bigfile.sh BUILD_DIR}" && pwd)
lint=$build/bin/eck-lint
eck=$build/bin/eck
# shellcheck source=../tests/e2e/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/harness.sh"
harness_begin
limit_kb=$((64 * 1024))

# Runs a command and reports its peak resident memory (kB) and wall time (s).
cat >"$work/measure.py" <<'EOF'
import resource, subprocess, sys, time
out = sys.argv[1]
start = time.monotonic()
status = subprocess.call(sys.argv[2:])
elapsed = time.monotonic() - start
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
with open(out, "w") as f:
    f.write("%d %.3f %d\n" % (peak, elapsed, status))
EOF
measure() { python3 "$work/measure.py" "$@"; }

# A header declaring 600 problems, then lines of 100 bytes (99 and the line
# feed) in Shift-JIS and ASCII, as many as asked: far more than 600 records
# hold, so the count pass reads every line and finds too many.
make_file() {  # path lines
  python3 - "$1" "$2" <<'EOF'
import sys
path, n = sys.argv[1], int(sys.argv[2])
kanji = "問題文の例です".encode("cp932")            # 14 bytes
line = (kanji * 6 + b"a" * (99 - 14 * 6)) + b"\n"   # 100 bytes
header = b"comment\nTitle 600\n1\nunit\n"
with open(path, "wb") as f:
    f.write(header)
    chunk = line * 10000
    left = n - 4
    while left >= 10000:
        f.write(chunk)
        left -= 10000
    f.write(line * left)
EOF
}

fail=0
declare -A peak time_s
for size in 10 100; do
  lines=$((size * 10000))
  mkdir -p "$work/$size"
  make_file "$work/$size/big.eds" "$lines"
  bytes=$(stat -c %s "$work/$size/big.eds")
  (cd "$work/$size" && measure "$work/lint-$size.txt" "$lint" --no-log --quiet big.eds >/dev/null) || true
  read -r kb secs status <"$work/lint-$size.txt"
  peak[$size]=$kb
  time_s[$size]=$secs
  printf 'bigfile: eck-lint %3d MB (%d bytes, %d lines): peak resident %6d kB, %7.3f s, status %d\n' \
    "$size" "$bytes" "$lines" "$kb" "$secs" "$status"
  [ "$status" = 1 ] || { echo "bigfile: eck-lint should report the surplus lines (status 1)" >&2; fail=1; }
  [ "$kb" -lt "$limit_kb" ] || { echo "bigfile: over 64 MB resident" >&2; fail=1; }
done
ratio=$(python3 -c "print('%.2f' % (${time_s[100]} / max(${time_s[10]}, 1e-6)))")
echo "bigfile: time 100 MB / 10 MB = $ratio (the file is 10 times larger)"
python3 -c "import sys; sys.exit(0 if ${time_s[100]} <= 13 * max(${time_s[10]}, 0.05) else 1)" ||
  { echo "bigfile: time grows faster than the file" >&2; fail=1; }

# eck itself on the large file in a terminal: menu, both prompts, the end
# at the closing choice, the final key.
if command -v tmux >/dev/null; then
  d=$work/100
  tm new-session -d -s big -x 80 -y 25 -c "$d" \
    "env LANG=C.UTF-8 TERM=screen python3 $work/measure.py $work/eck-100.txt $eck"
  ok=1
  for text in "$MENU" "$PROMPT" "問題数上限"; do
    wait_for big "$text" 60 && keys big Enter || ok=0
  done
  wait_for big "$CLOSING" 60 && keys big Escape || ok=0
  sleep 0.5
  keys big Enter
  for ((i = 0; i < 100; i++)); do
    [ -s "$work/eck-100.txt" ] && break
    sleep 0.1
  done
  if [ $ok = 1 ] && [ -s "$work/eck-100.txt" ]; then
    read -r kb secs status <"$work/eck-100.txt"
    printf 'bigfile: eck      100 MB in a terminal, whole session: peak resident %6d kB\n' "$kb"
    [ "$kb" -lt "$limit_kb" ] || { echo "bigfile: eck over 64 MB resident" >&2; fail=1; }
  else
    echo "bigfile: the session of eck on the large file did not run to its end" >&2
    fail=1
  fi
fi
exit $fail
