#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck-lint.exe under Wine and eck-lint on Linux, on copies of examples/ and
# tests/ (every data file under them, in subdirectories too): the same report
# bytes in each format, the same exit status, the same error logs beside the
# data files, and the same report of a file read from standard input.
#
# ECK_LINT_EXE is eck-lint.exe, ECK_LINT_LINUX the Linux eck-lint,
# ECK_WINE_RUN the script that runs a Windows program here, ECK_WINEPREFIX
# the build's Wine prefix, ECK_SOURCE_DIR the source tree.
set -uo pipefail
: "${ECK_LINT_EXE:?}" "${ECK_LINT_LINUX:?}" "${ECK_WINE_RUN:?}" "${ECK_WINEPREFIX:?}" "${ECK_SOURCE_DIR:?}"
[ -x "$ECK_LINT_LINUX" ] || { echo "no Linux eck-lint at $ECK_LINT_LINUX: build it first (./dev test does)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

for host in linux windows; do
  mkdir -p "$work/$host"
  cp -r "$ECK_SOURCE_DIR/examples" "$ECK_SOURCE_DIR/tests" "$work/$host/"
  find "$work/$host" -name '*.log' -delete
done
count=$(find "$work/linux" -name '*.eds' | wc -l)
[ "$count" -gt 20 ] || fail "only $count data files were found to check"

lint() {  # host args...
  local host=$1
  shift
  if [ "$host" = linux ]; then
    (cd "$work/linux" && "$ECK_LINT_LINUX" "$@")
  else
    (cd "$work/windows" && WINEPREFIX=$ECK_WINEPREFIX "$ECK_WINE_RUN" "$ECK_LINT_EXE" "$@")
  fi
}

run=0
compare() {  # args...: one run on each host, its report, errors and status compared
  run=$((run + 1))
  local host
  for host in linux windows; do
    lint "$host" "$@" </dev/null >"$work/$host.$run.out" 2>"$work/$host.$run.err"
    echo $? >"$work/$host.$run.status"
    # A SARIF log names the working directory, which is each host's own.
    sed -i -E 's#"file:///[^"]*/(linux|windows)/"#"file:///WORK/"#g' "$work/$host.$run.out"
  done
  for part in out err status; do
    cmp -s "$work/linux.$run.$part" "$work/windows.$run.$part" ||
      { fail "eck-lint $*: the $part differs"; diff "$work/linux.$run.$part" "$work/windows.$run.$part" | head -20 >&2; }
  done
}

# The directories are named with a slash: a walk goes on with the
# separator the path was typed with, so both hosts report the same bytes.
compare -j 1 -r examples/ tests/
compare -r --format=json examples/ tests/
compare -r --format=gcc --no-log examples/ tests/
compare -r --format=sarif --no-log examples
compare -r --format=github --encoding=shift-jis --no-log examples/
compare --no-log examples/sentaku.eds tests/lint/data

# The logs beside the data files, after the first run.
(cd "$work/linux" && find . -name '*.log' | sort) >"$work/logs"
[ -s "$work/logs" ] || fail "no log was written"
while read -r log; do
  cmp -s "$work/linux/$log" "$work/windows/$log" || fail "the log $log differs"
done <"$work/logs"

# Paths in the Windows form, with backslashes, and a Japanese file name on
# the command line: printed as given, the same report otherwise.
(cd "$work/linux" && "$ECK_LINT_LINUX" --no-log examples/ tests/lint/data/ドリル１.eds) >"$work/linux.back" 2>&1
(cd "$work/windows" && WINEPREFIX=$ECK_WINEPREFIX "$ECK_WINE_RUN" "$ECK_LINT_EXE" --no-log 'examples\' 'tests\lint\data\ドリル１.eds') 2>&1 |
  tr '\\' / >"$work/windows.back"
[ -s "$work/linux.back" ] || fail "the Linux run said nothing"
cmp -s "$work/linux.back" "$work/windows.back" || { fail "paths with backslashes are reported differently"; diff "$work/linux.back" "$work/windows.back" | head >&2; }

# A walk spells every path with one separator: the one the path was typed
# with, else the host's own (a backslash on Windows); the same report
# otherwise.
(cd "$work/linux" && "$ECK_LINT_LINUX" --no-log -r tests) >"$work/linux.walk" 2>"$work/linux.walkerr"
for typed in tests 'tests\lint' tests/lint; do
  case $typed in
    */*) other='\\' ;;
    *) other=/ ;;
  esac
  (cd "$work/windows" && WINEPREFIX=$ECK_WINEPREFIX "$ECK_WINE_RUN" "$ECK_LINT_EXE" --no-log -r "$typed") \
    >"$work/windows.walk" 2>"$work/windows.walkerr"
  paths=$(cat "$work/windows.walk" "$work/windows.walkerr" | grep -a '\.eds' | cut -d: -f1)
  [ -n "$paths" ] || { fail "eck-lint.exe -r $typed reported no data file"; continue; }
  if printf '%s\n' "$paths" | grep -q "$other"; then
    fail "eck-lint.exe -r $typed mixes separators: $(printf '%s\n' "$paths" | grep "$other" | head -3)"
  fi
  if [ "$typed" = tests ]; then
    for part in walk walkerr; do
      tr '\\' / <"$work/windows.$part" | cmp -s "$work/linux.$part" - ||
        { fail "eck-lint.exe -r tests reports otherwise than Linux"; tr '\\' / <"$work/windows.$part" | diff "$work/linux.$part" - | head >&2; }
    done
  fi
done

# Standard input, in binary: CR LF line ends and the bytes as they are.
for host in linux windows; do
  lint "$host" --no-log --stdin-filename=input.eds - <"$ECK_SOURCE_DIR/examples/sentaku.eds" >"$work/$host.stdin" 2>&1
  echo $? >>"$work/$host.stdin"
done
cmp -s "$work/linux.stdin" "$work/windows.stdin" || { fail "standard input is reported differently"; diff "$work/linux.stdin" "$work/windows.stdin" | head >&2; }

# UTF-8 on standard input (an editor's buffer) is judged as the Shift-JIS
# it would be on Linux: a wave dash, minus sign, em dash, double bar, cent,
# pound, not sign, yen sign and overline have forms there, an emoji none.
python3 - "$ECK_SOURCE_DIR/examples/sentaku.eds" "$work/utf8.eds" <<'PY' || fail "the UTF-8 data file was not made"
import sys
lines = open(sys.argv[1], "rb").read().decode("cp932").split("\n")
lines[0] += " \u301c\u2212\u2014\u2016\u00a2\u00a3\u00ac\u00a5\u203e"
lines[1] += " \U0001F600"
open(sys.argv[2], "wb").write("\n".join(lines).encode())
PY
for host in linux windows; do
  lint "$host" --no-log --input-encoding=utf-8 --format=json --stdin-filename=input.eds - <"$work/utf8.eds" >"$work/$host.utf8" 2>&1
  echo $? >>"$work/$host.utf8"
done
cmp -s "$work/linux.utf8" "$work/windows.utf8" || { fail "UTF-8 standard input is judged differently"; diff "$work/linux.utf8" "$work/windows.utf8" | head >&2; }

# A Shift-JIS report names a file as Linux does: a wave dash in its name is
# written as 0x81 0x60 on both hosts, not as the escapes of its UTF-8 bytes.
for host in linux windows; do cp "$ECK_SOURCE_DIR/examples/sentaku.eds" "$work/$host/波〜線.eds"; done
compare --no-log --encoding=shift-jis 波〜線.eds
grep -qa $'\x81\x60' "$work/windows.$run.out" || fail "the Shift-JIS report does not name 波〜線.eds in Shift-JIS"

# A report file with a Japanese name (-o): the name as given, the same bytes
# as the report on Linux, and no file under a name spelled through another
# code page.
for host in linux windows; do
  mkdir -p "$work/$host/出力"
  lint "$host" --no-log -o 出力/報告.txt examples/sentaku.eds >/dev/null 2>"$work/$host.o.err"
  echo $? >"$work/$host.o.status"
done
if [ -f "$work/windows/出力/報告.txt" ]; then
  cmp -s "$work/linux/出力/報告.txt" "$work/windows/出力/報告.txt" || fail "-o 報告.txt: the report differs"
else
  fail "-o 出力/報告.txt wrote no such file (status $(cat "$work/windows.o.status"): $(head -c 300 "$work/windows.o.err")): $(ls "$work/windows" | tr '\n' ' ')"
fi
cmp -s "$work/linux.o.status" "$work/windows.o.status" || fail "-o 報告.txt: the exit status differs"

# A drive alone is that drive's current directory, as Z:. is: -r Z: walks
# the folder the program was started in (not the drive's root) and names
# its files Z:kazu.eds, Z:sub\x.eds, else the same report as -r . on Linux;
# a report file named there is refused over a data file it checks.
for host in linux windows; do
  mkdir -p "$work/$host/examples/sub"
  cp "$ECK_SOURCE_DIR/examples/kazu.eds" "$work/$host/examples/sub/"
done
(cd "$work/linux/examples" && "$ECK_LINT_LINUX" --no-log -r .) >"$work/linux.drive.out" 2>"$work/linux.drive.err"
(cd "$work/windows/examples" && WINEPREFIX=$ECK_WINEPREFIX "$ECK_WINE_RUN" "$ECK_LINT_EXE" --no-log -r Z:) \
  >"$work/windows.drive.out" 2>"$work/windows.drive.err"
grep -aq '^Z:sub\\kazu\.eds' "$work/windows.drive.out" || fail "eck-lint.exe -r Z: did not walk Z:sub: $(head -c 300 "$work/windows.drive.err")"
if cat "$work/windows.drive.out" "$work/windows.drive.err" | grep -av '^eck-lint: ' | grep -aqv '^Z:[^\\/]'; then
  fail "eck-lint.exe -r Z: names files otherwise than Z:name: $(grep -av '^Z:' "$work/windows.drive.out" | head -3)"
fi
for part in out err; do
  sed 's/^Z://' "$work/windows.drive.$part" | tr '\\' / | cmp -s "$work/linux.drive.$part" - ||
    { fail "eck-lint.exe -r Z: reports otherwise than -r . on Linux"; sed 's/^Z://' "$work/windows.drive.$part" | tr '\\' / | diff "$work/linux.drive.$part" - | head >&2; }
done
cp "$work/windows/examples/sentaku.eds" "$work/sentaku.before"
(cd "$work/windows/examples" && WINEPREFIX=$ECK_WINEPREFIX "$ECK_WINE_RUN" "$ECK_LINT_EXE" --no-log -o Z:sentaku.eds Z:) \
  >/dev/null 2>"$work/windows.drive_o"
grep -q 'the report is not written over it' "$work/windows.drive_o" || fail "-o Z:sentaku.eds Z: was not refused: $(head -c 300 "$work/windows.drive_o")"
cmp -s "$work/sentaku.before" "$work/windows/examples/sentaku.eds" || fail "-o Z:sentaku.eds Z: wrote over the data file"

# An option no program takes is named as typed, not by the program's path.
WINEPREFIX=$ECK_WINEPREFIX "$ECK_WINE_RUN" "${ECK_EXE:?}" -x.eds </dev/null >/dev/null 2>"$work/eck.x"
grep -q "unknown option '-x'" "$work/eck.x" || fail "eck.exe -x.eds: $(head -c 200 "$work/eck.x")"

[ "$failures" -eq 0 ] || { echo "lint_parity_test: $failures failures" >&2; exit 1; }
echo "lint_parity_test: $count data files, $run runs and the logs alike"
