#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck.exe, unzipped from the zip into a folder that holds a data file, under
# Wine in a real terminal (tmux, 80 x 25), a whole session on a data file with
# faults, screen by screen beside the Linux eck in the same
# terminal on the same files: the menu, both header prompts, the verdict
# rows with the closing choice, the editor (a stand-in that mends the file),
# the second cycle's prompts and its no-errors line. The logs of both runs
# are the same bytes.
#
# ECK_ZIP is the zip, ECK the eck.exe it was made from (ECK_EDIT its
# eck-edit.exe, ECK_LINT its eck-lint.exe), ECK_LINUX the Linux eck,
# ECK_MEND the stand-in editor (mend.exe), ECK_WINE_RUN the script that runs
# a Windows program here and ECK_WINEPREFIX the build's Wine prefix.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../e2e/harness.sh"
use_built_eck
: "${ECK_LINUX:?ECK_LINUX names the Linux eck}" "${ECK_MEND:?}" "${ECK_EDIT:?}" "${ECK_LINT:?}" "${ECK_WINE_RUN:?}" "${ECK_ZIP:?}"
# The build's own Wine prefix, also for the copies of eck.exe outside it.
wine="WINEPREFIX=${ECK_WINEPREFIX:?} $ECK_WINE_RUN"
[ -x "$ECK_LINUX" ] || { echo "no Linux eck at $ECK_LINUX: build it first (./dev test does)" >&2; exit 1; }
harness_begin

NO_ERRORS="Ｎｏ Ｅｒｒｏｒｓ"

# Waits until Wine's console has read every key typed: the terminal holds
# no byte unread for 0.2 seconds on end.
console_read() {  # session
  python3 - "$(tm display -p -t "$1" '#{pane_tty}')" <<'PY' || { fail "the console did not read the keys typed"; return 1; }
import fcntl, os, struct, sys, termios, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
deadline = time.monotonic() + 60
empty_since = None
while time.monotonic() < deadline:
    unread = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
    now = time.monotonic()
    if unread:
        empty_since = None
    elif empty_since is None:
        empty_since = now
    elif now - empty_since >= 0.2:
        sys.exit(0)
    time.sleep(0.01)
sys.exit(1)
PY
}

# ESC alone. Wine's console takes an ESC with more bytes behind it in the
# same read for Alt and the key that follows, which eck.exe passes over as
# any other key: the next key is typed only once the console has read the
# ESC. (At the closing choice ESC changes nothing on the screen that could
# say it was taken.)
escape_read() {  # session
  keys "$1" Escape
  console_read "$1"
}

# The screen once it has stopped changing.
settled() {  # session
  local a b i
  a=$(screen "$1")
  for ((i = 0; i < 40; i++)); do
    sleep 0.25
    b=$(screen "$1")
    [ "$a" = "$b" ] && break
    a=$b
  done
  printf '%s\n' "$a"
}

# The screen once it has stopped changing and is the one given. On a busy
# machine Wine's console can stop for a moment in the middle of drawing a
# frame (the new title above the rows of the screen before), which then
# looks settled; the next key is typed only once the frame is whole. A
# screen that never becomes the one given is kept as it is after half a
# minute, for the comparison to show.
settled_as() {  # session file
  local got want end=$((SECONDS + 30))
  want=$(cat "$2")
  while :; do
    got=$(settled "$1")
    [ "$got" = "$want" ] || [ "$SECONDS" -ge "$end" ] && break
    sleep 0.25
  done
  printf '%s\n' "$got"
}

# One whole session in dir, each screen kept as dir/screens/N.txt; with a
# directory of screens to match, each screen once it is that one.
session() {  # session dir command [screens-dir]
  local s=$1 d=$2 like=${4:-} n=0
  mkdir -p "$d/screens"
  start "$s" "$d" || return 1
  type_line "$s" "$3; echo \"rc=\$?\""
  keep() {
    expect_screen "$s" "$1" 60 || return 1
    if [ -n "$like" ] && [ -f "$like/screens/$n.txt" ]; then
      settled_as "$s" "$like/screens/$n.txt" >"$d/screens/$n.txt"
    else
      settled "$s" >"$d/screens/$n.txt"
    fi
    n=$((n + 1))
  }
  keep "$MENU" && keys "$s" Enter &&
    keep "$PROMPT" && keys "$s" Enter &&
    keep "$SECOND_PASS" && keys "$s" Enter &&
    keep "$CLOSING" && keys "$s" Enter &&
    keep "$PROMPT" && keys "$s" Enter &&
    keep "$SECOND_PASS" && keys "$s" Enter &&
    keep "$NO_ERRORS" && keys "$s" Enter &&
    expect_screen "$s" "rc=0" 60
}

prepare() {  # dir editor-name
  cp "$examples/sentaku.eds" "$1/sentaku.eds"
  good_file "$1/good.txt"
  printf '0 0 %s\n' "$2" >"$1/eck.sys"
}

whole_session() {
  local lin win
  lin=$(new_dir linux)
  win=$(new_dir windows)
  prepare "$lin" mend
  printf '#!/bin/sh\ncp good.txt "$1"\n' >"$lin/bin/mend"
  chmod +x "$lin/bin/mend"
  prepare "$win" '.\mend'
  cp "$ECK_MEND" "$win/mend.exe"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$ECK_ZIP" "$work/unzipped" ||
    { fail "the zip cannot be unzipped"; return; }
  local exe
  exe=$(echo "$work"/unzipped/eck-*-windows-x86_64/eck.exe)
  [ -f "$exe" ] || { fail "the zip holds no eck.exe"; return; }
  cmp "$exe" "$ECK" || fail "the zip's eck.exe is not the one built"
  cmp "$(dirname "$exe")/eck-edit.exe" "$ECK_EDIT" || fail "the zip's eck-edit.exe is not the one built"
  grep -q '^0 0 eck-edit' "$(dirname "$exe")/examples/eck.sys" || fail "the zip's eck.sys does not name eck-edit"
  cp "$exe" "$win/eck.exe"
  session linux_run "$lin" "$ECK_LINUX" || fail "the Linux session did not run to its end"
  session windows_run "$win" "$wine ./eck.exe" "$lin" || fail "the Windows session did not run to its end"
  local f count=0
  for f in "$lin"/screens/*.txt; do
    count=$((count + 1))
    if ! diff -u "$f" "$win/screens/$(basename "$f")" >&2; then
      fail "screen $(basename "$f" .txt) differs between Linux and Windows"
    fi
  done
  [ "$count" -eq 7 ] || fail "the Linux session kept $count screens, not 7"
  [ -s "$win/sentaku.log" ] || fail "the Windows run wrote no log"
  cmp "$lin/sentaku.log" "$win/sentaku.log" || fail "the logs differ"
  cmp "$win/good.txt" "$win/sentaku.eds" || fail "the editor did not mend the Windows copy"
}

# A data file named on the command line in Japanese reaches eck.exe whole
# (the C runtime's argv would have narrowed it to the ANSI code page) and is
# checked at once; its log takes the same name.
named_file() {
  local d
  d=$(new_dir named)
  short_file "$d/ドリル１.eds"
  printf '0 0 none\n' >"$d/eck.sys"
  cp "$ECK" "$d/eck.exe"
  start named_file "$d" || return
  type_line named_file "$wine ./eck.exe ドリル１.eds; echo \"rc=\$?\""
  answer_each named_file "$PROMPT" "$SECOND_PASS" || return
  expect_screen named_file "$CLOSING" 60 || return
  escape_read named_file || return
  final_key named_file "the named file's run"
  [ -s "$d/ドリル１.log" ] || fail "no log ドリル１.log beside the data file"
}

# Runs a command line in a console of its own in a folder, waits for its
# exit status, and fails with the reason given unless the screen then shows
# the text.
ends_showing() {  # session dir command status text reason
  start "$1" "$2" || return
  type_line "$1" "$3; echo \"rc=\$?\""
  expect_screen "$1" "rc=$4" 60 || return
  screen "$1" | grep -qF "$5" || fail "$6: $(screen "$1")"
}

# eck.exe's own notes in the console it was started from are readable
# Japanese, whatever the console's code page.
console_notes() {
  local d
  d=$(new_dir notes)
  cp "$ECK" "$d/eck.exe"
  ends_showing console_notes "$d" "$wine ./eck.exe ドリル無し.eds" 2 "cannot check ドリル無し.eds" \
    "eck.exe's note on a missing file is not readable"
}

# After a menu session that listed data files eck.exe says nothing of an
# empty folder. It runs in a console of its own: after another Windows
# program in the same terminal, the terminal was seen now and then in the
# shell's own mode while the menu waited (the keys typed echoed as "^[" and
# held back until a RETURN), which nothing in the program's console can
# change.
menu_notes() {
  local d
  d=$(new_dir menu)
  cp "$ECK" "$d/eck.exe"
  short_file "$d/one.eds"
  printf '0 0 none\n' >"$d/eck.sys"
  start menu_notes "$d" || return
  # Wine's console leaves eck's last screen in the terminal with the cursor
  # where eck left it, which can be the end of the frame's last row: the
  # status goes on a line of its own, or it would wrap there.
  type_line menu_notes "$wine ./eck.exe; s=\$?; echo; echo \"rc=\$s\""
  expect_screen menu_notes "$MENU" 60 || return
  # ESC and RETURN typed together, which Wine's console reads as RETURN
  # pressed with Alt, take no choice: the menu stays, no file is checked.
  keys menu_notes Escape Enter
  console_read menu_notes || return
  if settled menu_notes | grep -qF "$PROMPT"; then
    fail "ESC typed just before RETURN took the marked file"
    return
  fi
  escape_read menu_notes || return
  final_key menu_notes "the menu's run"
  expect_screen menu_notes "rc=0" 60 || return
  if screen menu_notes | grep -qF "no data file"; then fail "eck.exe says no data file was found after listing one"; fi
}

# eck-lint.exe's --diff shows a data file's Japanese lines whole in a console.
lint_diff() {
  local d
  d=$(new_dir diff)
  cp "$ECK_SOURCE_DIR/examples/amari.eds" "$d/"
  ends_showing lint_diff "$d" "$wine $ECK_LINT --fix --diff --no-log amari.eds" 1 " 曜日は大文字で書き始めます。" \
    "eck-lint.exe --diff is not readable in a console"
}

# Ctrl-C while the editor runs ends the editor alone, and the code page it
# set is put back; a character split between two writers of standard error
# reaches the console whole: the host's own tests, in a console, which Wine
# gives to a program started in a terminal only.
ctrl_c_during_editor() {
  local d
  d=$(new_dir ctrl_c)
  ends_showing ctrl_c_during_editor "$d" \
    "$wine $ECK_WINDOWS_TESTS --gtest_filter=ProcessTest.CtrlCDuringTheEditorIsTheEditors:ConsoleText.OneCarryForEachStream --gtest_color=no" \
    0 "[  PASSED  ] 2 tests" "the host's console tests did not pass"
}

# A console window smaller than the screen: the notice stands whole in its
# place (broken into lines, not cut off at the window's edge), and Ctrl-C at
# the key prompt behind it ends the run, as on Linux (Wine gives the exit
# status 0xC000013A as its low byte, 58).
too_small_ctrl_c() {
  local d
  d=$(new_dir too_small)
  short_file "$d/one.eds"
  printf '0 0 none\n' >"$d/eck.sys"
  cp "$ECK" "$d/eck.exe"
  start too_small_ctrl_c "$d" 60 20 || return
  type_line too_small_ctrl_c "$wine ./eck.exe one.eds; echo \"rc=\$?\""
  expect_screen too_small_ctrl_c "Ctrl-C ends it meanwhile." 60 || return
  # The notice's last line can be drawn a moment after its first ones.
  local i whole=
  for ((i = 0; i < 100; i++)); do
    screen too_small_ctrl_c | tr "\\n" " " | grep -qF "this one is 60 x 20." && { whole=1; break; }
    sleep 0.05
  done
  [ -n "$whole" ] || fail "the notice is not whole: $(screen too_small_ctrl_c)"
  keys too_small_ctrl_c C-c
  expect_screen too_small_ctrl_c "rc=58" 60 || fail "Ctrl-C did not end the run: $(screen too_small_ctrl_c)"
}

run_scenarios whole_session named_file console_notes menu_notes lint_diff ctrl_c_during_editor too_small_ctrl_c
harness_finish
