#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The check-edit-check loop in a real terminal with eck.sys naming eck-edit:
# with an editor script that mends the UTF-8 copy, with one that types an
# emoji first (the question answered both ways), and with vim typed at. The
# second cycle ends without errors and the data file is Shift-JIS again,
# differing from the example only in the mended lines.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=harness.sh
. "$here/harness.sh"
use_built_eck
: "${ECK_EDIT:?ECK_EDIT names the eck-edit binary}"
harness_begin

NO_ERRORS="Ｎｏ Ｅｒｒｏｒｓ"

# A directory with the example that has record faults, eck.sys naming
# eck-edit, and eck-edit on the PATH.
prepare() {  # dir
  mkdir -p "$1/bin"
  cp "$examples/sentaku.eds" "$1/"
  printf '0 0 eck-edit\n' >"$1/eck.sys"
  ln -s "$(readlink -f "$ECK_EDIT")" "$1/bin/eck-edit"
}

# Through the menu and both header prompts to the closing choice.
to_closing_choice() {  # session
  answer_each "$1" "$MENU" "$PROMPT" "$SECOND_PASS" || return 1
  expect_screen "$1" "$CLOSING"
}

# The second cycle: both prompts, then no errors and the end.
second_cycle_clean() {  # session dir
  answer_each "$1" "$PROMPT" "$SECOND_PASS" || return
  expect_screen "$1" "$NO_ERRORS" || return
  final_key "$1" "the second cycle"
  # Shift-JIS still, and the only lines changed are the mended ones: the
  # choices of 7 and 12 and the answer of 18.
  iconv -f CP932 -t UTF-8 "$2/sentaku.eds" >/dev/null || fail "the data file is no longer Shift-JIS"
  local changed
  changed=$(diff <(tr -d '\r' <"$examples/sentaku.eds") <(tr -d '\r' <"$2/sentaku.eds") | grep -E '^[0-9]' | tr '\n' ' ')
  [ "$changed" = "7c7 12c12 18c18 " ] || fail "the lines changed are: $changed"
  [ "$(sed -n 7p "$2/sentaku.eds")" = "apple orange grape peach" ] || fail "line 7 is: $(sed -n 7p "$2/sentaku.eds")"
  [ -z "$(ls "$2/tmp")" ] || fail "working copies were left: $(ls -R "$2/tmp")"
  check_terminal "$1" "$2"
}

# The editor mends the copy only when it reads the Japanese of the file in
# UTF-8, and keeps its arguments.
mend_editor() {  # dir
  cat >"$1/bin/mend" <<'SCRIPT'
#!/bin/sh
printf '%s\n' "$@" >"$HOME/args.txt"
grep -q '果物の英単語 3' "$1" || exit 1
grep -q '選択しに正解がありません' "$2" || exit 1
sed -i -e 's/^apple orange peach$/apple orange grape peach/' \
  -e 's/^strawberry-milkshake-large melon banana$/strawberry melon banana/' \
  -e 's/@ です/@peach です/' "$1"
SCRIPT
  chmod +x "$1/bin/mend"
}

scripted_editor() {
  local s=scripted_editor d="$work/scripted"
  prepare "$d"
  mkdir -p "$d/tmp"
  mend_editor "$d"
  start $s "$d" 80 25 "EDITOR=mend TMPDIR=$d/tmp" || return
  run_eck $s
  to_closing_choice $s || return
  keys $s Enter  # the editor
  second_cycle_clean $s "$d"
  [ "$(sed 's|.*/||' "$d/args.txt")" = "sentaku.eds
sentaku.log" ] || fail "the editor got: $(cat "$d/args.txt")"
}

# An editor that types an emoji at its first run and mends the file at the
# next.
emoji_editor() {  # dir
  cat >"$1/bin/emoji" <<'SCRIPT'
#!/bin/sh
if [ ! -e "$HOME/emoji.done" ]; then
  touch "$HOME/emoji.done"
  exec sed -i 's/^apple orange peach$/apple orange grape peach 🍇/' "$1"
fi
sed -i 's/ 🍇$//' "$1" && exec mend "$@"
SCRIPT
  chmod +x "$1/bin/emoji"
}

# The question about a character Shift-JIS lacks, answered in the terminal:
# edit again, and the loop goes on.
emoji_edit_again() {
  local s=emoji_edit_again d="$work/again"
  prepare "$d"
  mkdir -p "$d/tmp"
  mend_editor "$d"
  emoji_editor "$d"
  start $s "$d" 80 25 "EDITOR=emoji TMPDIR=$d/tmp" || return
  run_eck $s
  to_closing_choice $s || return
  keys $s Enter
  expect_screen $s "sentaku.eds, line 7: '🍇' (U+1F347) cannot be written in Shift-JIS" || return
  expect_screen $s "What now? (e)dit again, (l)eave the file as it was, or (w)rite the others" || return
  cmp -s "$examples/sentaku.eds" "$d/sentaku.eds" || fail "the file was written before the answer"
  type_line $s "e"
  second_cycle_clean $s "$d"
}

# The kept copy at the path shown, UTF-8 and holding the emoji, with the
# line that makes a data file of it; removed, so the loop's end finds no
# copies left.
kept_copy_shown() {  # session dir emoji
  local kept
  expect_screen "$1" "Press RETURN to go on." || return
  kept=$(screen "$1" | tr -d '\n' | grep -o "is kept in $2/tmp/eck-edit-[A-Za-z0-9]*/sentaku.eds" | sed 's/is kept in //')
  [ -n "$kept" ] && grep -qF "$3" "$kept" || fail "the edited copy is not kept at the path shown"
  screen "$1" | tr -d '\n' | grep -qF "it is UTF-8 text" || fail "the message does not say the copy is UTF-8"
  screen "$1" | tr -d '\n' | grep -qF "eck-edit --convert" || fail "the message gives no --convert line"
  rm -rf "$2/tmp/"*
}

# Leaving the file as it was: nothing written, the copy kept at the path
# shown, and eck checks the file again: the loop goes on.
emoji_leave() {
  local s=emoji_leave d="$work/leave"
  prepare "$d"
  mkdir -p "$d/tmp"
  emoji_editor "$d"
  start $s "$d" 80 25 "EDITOR=emoji TMPDIR=$d/tmp" || return
  run_eck $s
  to_closing_choice $s || return
  keys $s Enter
  expect_screen $s "What now?" || return
  type_line $s "l"
  kept_copy_shown $s "$d" "grape peach 🍇" || return
  keys $s Enter
  answer_each $s "$PROMPT" "$SECOND_PASS" || return
  expect_screen $s "$CLOSING" || return
  screen $s | grep -qF "エディターが起動できません" && fail "eck took the answer for an editor failure"
  cmp -s "$examples/sentaku.eds" "$d/sentaku.eds" || fail "the data file was changed"
  escape_and_end $s "the closing choice"
  check_terminal $s "$d"
}

# Writing the others: the mends of lines 7, 12 and 18 are written, line 14
# (given an emoji) keeps its old bytes, and the second cycle finds no errors.
emoji_write_others() {
  local s=emoji_write_others d="$work/others"
  prepare "$d"
  mkdir -p "$d/tmp"
  mend_editor "$d"
  cat >"$d/bin/others" <<'SCRIPT'
#!/bin/sh
mend "$@" && exec sed -i 's/^strawberry のつづりは長いので注意。$/& 🍓/' "$1"
SCRIPT
  chmod +x "$d/bin/others"
  start $s "$d" 80 25 "EDITOR=others TMPDIR=$d/tmp" || return
  run_eck $s
  to_closing_choice $s || return
  keys $s Enter
  expect_screen $s "sentaku.eds, line 14: '🍓' (U+1F353) cannot be written in Shift-JIS" || return
  expect_screen $s "(w)rite the others" || return
  type_line $s "w"
  kept_copy_shown $s "$d" "注意。 🍓" || return
  keys $s Enter
  second_cycle_clean $s "$d"
}

real_vim() {
  local s=real_vim d="$work/vim"
  command -v vim >/dev/null || { fail "vim is not installed"; return; }
  prepare "$d"
  mkdir -p "$d/tmp"
  start $s "$d" 80 25 "EDITOR=vim TMPDIR=$d/tmp" || return
  run_eck $s
  to_closing_choice $s || return
  keys $s Enter
  # Both files side by side, the Japanese readable.
  expect_screen $s "果物の英単語 3" || return
  expect_screen $s "選択しに正解がありません" || return
  screen $s | grep -qF "sentaku.log" || fail "the log's window is not shown"
  local cmd
  for cmd in ':7s/orange peach/orange grape peach/' ':12s/-milkshake-large//' ':18s/@ /@peach /' ':wqa'; do
    type_line $s "$cmd"
    sleep 0.2
  done
  second_cycle_clean $s "$d"
}

# The editor of the scenarios below: it keeps its own and its parent's
# process numbers, notes a TERM and then does what is asked (on_term), and
# waits until it is ended.
waiting_editor() {  # dir on_term
  cat >"$1/bin/waiting" <<SCRIPT
#!/bin/bash
echo \$\$ >"\$HOME/editor.pid"
echo \$PPID >"\$HOME/bridge.pid"
trap 'echo TERM >>"\$HOME/editor.got"; $2' TERM
echo "editor waiting"
while :; do sleep 0.05; done
SCRIPT
  chmod +x "$1/bin/waiting"
}

# Through to the waiting editor under eck-edit; editor and bridge set to the
# two processes.
to_waiting_editor() {  # session dir run_command
  start "$1" "$2" 80 25 "EDITOR=waiting TMPDIR=$2/tmp" || return
  $3 "$1"
  to_closing_choice "$1" || return
  keys "$1" Enter
  expect_screen "$1" "editor waiting" || return
  editor=$(cat "$2/editor.pid")
  bridge=$(cat "$2/bridge.pid")
  [ "$(ps -o comm= -p "$bridge")" = eck-edit ] || fail "the editor's parent is not eck-edit"
}

# eck told to end while the user's editor runs under eck-edit: the signal
# reaches the editor through eck-edit, nothing of either is left running, and
# the data file keeps its bytes. An editor that does not end on the signal
# is ended by eck-edit before eck stops waiting for eck-edit.
ended_while_editing() {  # [stubborn]
  local s=ended_while_editing${1:+_$1} d="$work/ended${1:+_$1}" pid editor bridge on_term='exit 0'
  [ -n "${1:-}" ] && on_term=:
  prepare "$d"
  mkdir -p "$d/tmp"
  waiting_editor "$d" "$on_term"
  to_waiting_editor $s "$d" run_eck_watched || return
  pid=$(watched_pid $s) || { fail "no eck process"; return; }
  kill -TERM "$pid"
  wait_for $s "ended with status 143" || fail "eck did not end with status 143"
  local p i
  for p in "$editor" "$bridge"; do
    for ((i = 0; i < 600; i++)); do
      kill -0 "$p" 2>/dev/null || continue 2
      sleep 0.05
    done
    fail "process $p ($(ps -o args= -p "$p")) is still running"
    kill -KILL "$p"
  done
  grep -qx TERM "$d/editor.got" 2>/dev/null || fail "the editor was not given the signal"
  cmp -s "$examples/sentaku.eds" "$d/sentaku.eds" || fail "the data file was changed"
  check_terminal $s "$d"
}

ended_while_editing_stubborn() { ended_while_editing stubborn; }

# eck-edit killed (SIGKILL, which it cannot pass on) while the editor runs:
# eck ends what is left of eck-edit's process group, the editor included,
# before it takes the terminal back, says that the editor failed, and the
# data file keeps its bytes.
bridge_killed() {
  local s=bridge_killed d="$work/bridge_killed" editor bridge i
  prepare "$d"
  mkdir -p "$d/tmp"
  waiting_editor "$d" 'exit 0'
  to_waiting_editor $s "$d" run_eck || return
  kill -KILL "$bridge"
  expect_screen $s "エディターが起動できません" || return
  for ((i = 0; i < 600; i++)); do
    kill -0 "$editor" 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 "$editor" 2>/dev/null; then
    fail "the editor ($(ps -o args= -p "$editor")) is still running"
    kill -KILL "$editor"
  fi
  final_key $s "the failed editor"
  cmp -s "$examples/sentaku.eds" "$d/sentaku.eds" || fail "the data file was changed"
  check_terminal $s "$d"
}

# An editor that cannot be used: the screen says so, and after the run the
# standard error stream says why, in the messages' language with the C
# library's reason in it too (LANGUAGE=ja, while the locale stays C.UTF-8).
editor_failure_noted() {
  local s=editor_failure_noted d="$work/failure" case setting env note
  local cases=("noeditor||eck: the editor 'noeditor' could not be started: it was found neither along PATH nor beside this program"
    "fails3||eck: the editor 'fails3' ended with status 3"
    "killed||eck: the editor 'killed' was ended by signal 9")
  if [ -f /usr/share/locale/ja/LC_MESSAGES/libc.mo ]; then
    cases+=("noexec|LANGUAGE=ja|eck: エディター 'noexec' を起動できませんでした: 許可がありません")
  else
    echo "edit_loop_test: the C library's Japanese texts are not installed (Debian package libc-l10n); not tried" >&2
  fi
  for case in "${cases[@]}"; do
    setting=${case%%|*}
    env=${case#*|}
    note=${env#*|}
    env=${env%%|*}
    rm -rf "$d"
    prepare "$d"
    printf '0 0 %s\n' "$setting" >"$d/eck.sys"
    printf '#!/bin/sh\nexit 3\n' >"$d/bin/fails3"
    printf '#!/bin/sh\nkill -KILL $$\n' >"$d/bin/killed"
    printf '#!/bin/sh\nexit 0\n' >"$d/bin/noexec"
    chmod +x "$d/bin/fails3" "$d/bin/killed"
    start $s "$d" 80 25 "$env" || return
    run_eck $s "" "2>err.txt"
    to_closing_choice $s || return
    keys $s Enter
    expect_screen $s "エディターが起動できません" || return
    final_key $s "$setting"
    grep -qF "$note" "$d/err.txt" || fail "$setting: the note is: $(cat "$d/err.txt")"
    tm kill-session -t $s
  done
}

# eck-edit found beside eck when it is not along PATH: the build's own
# bin/eck, started from a folder of drills by its full name, as after
# ./dev run, finds the build's eck-edit beside it.
editor_beside_eck() {
  local s=editor_beside_eck d="$work/beside" bin
  bin=$(dirname "$ECK")
  [ "$(readlink -f "$bin/eck-edit")" = "$(readlink -f "$ECK_EDIT")" ] ||
    { fail "the build does not put eck-edit beside eck ($bin)"; return; }
  prepare "$d"
  mkdir -p "$d/tmp"
  mend_editor "$d"
  rm "$d/bin/eck-edit"
  start $s "$d" 80 25 "EDITOR=mend TMPDIR=$d/tmp" || return
  type_line $s "command -v eck-edit >/dev/null || echo no''where"
  wait_for $s nowhere || { fail "eck-edit is found along PATH"; return; }
  type_line $s "$ECK; echo \"rc=\$?\""
  to_closing_choice $s || return
  keys $s Enter
  second_cycle_clean $s "$d"
}

run_scenarios scripted_editor emoji_edit_again emoji_leave emoji_write_others real_vim ended_while_editing \
  ended_while_editing_stubborn bridge_killed editor_failure_noted editor_beside_eck
harness_finish
