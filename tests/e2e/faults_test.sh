#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Faults met in a real terminal: files that vanish or cannot be read or
# written, editors that are missing, fail, die or leave the terminal in a
# strange mode, signals and resizes in the middle of a run. After each the
# terminal must be usable: a sane line discipline, the cursor shown, the
# normal screen back and a shell prompt that answers.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=harness.sh
. "$here/harness.sh"
use_built_eck
harness_begin

# Texts of the screens besides the harness's.
NO_EDITOR="エディター登録がありません"
EDITOR_FAILED="エディターが起動できません"
NO_ERRORS="Ｎｏ Ｅｒｒｏｒｓ"
# The notice in place of the screen on a terminal too small for it.
SMALL="eck goes on once the window is at least 80 x 24."


no_process_left() {  # pid...
  local p i
  for p in "$@"; do
    for ((i = 0; i < 600; i++)); do
      kill -0 "$p" 2>/dev/null || continue 2
      sleep 0.05
    done
    fail "process $p ($(ps -o args= -p "$p")) is still running"
  done
}

# ---------------------------------------------------------------------------

# The data file removed between the menu and the check, or a directory put
# in its place: the header pass cannot open it, so the cycle has errors, an
# empty log is written and the closing choice follows.
vanished_data_file() {
  local mode
  for mode in removed directory; do
    local d s=vanished_data_file
    d=$(new_dir "vanished-$mode")
    short_file "$d/a.eds"
    start $s "$d" || return
    run_eck $s
    wait_for $s "$MENU" || { fail "no menu"; return; }
    rm "$d/a.eds"
    [ $mode = directory ] && mkdir "$d/a.eds"
    keys $s Enter
    wait_for $s "$CLOSING" || fail "$mode: no closing choice after the data file went away"
    screen $s | grep -qF "$PROMPT" && fail "$mode: a prompt was shown for a file that cannot be read"
    [ -f "$d/a.log" ] && [ ! -s "$d/a.log" ] || fail "$mode: no empty error log"
    escape_and_end $s "$mode"
    check_terminal $s "$d"
    tm kill-session -t $s
  done
}

# A data file too large to be held in memory can no longer be opened once
# the header passes are done: that pass counts an error, so the cycle ends
# with errors, not with the no-errors line; its message waits until the
# screen is left. (A smaller file is read once, by the first pass.)
vanished_after_header() {
  local d s=vanished_after_header
  d=$(new_dir vanished-after-header)
  good_file "$d/a.eds"
  past_memory_bound "$d/a.eds"
  start $s "$d" || return
  run_eck $s
  wait_for $s "$MENU" || { fail "no menu"; return; }
  keys $s Enter
  answer_each $s "$PROMPT" || return
  expect_screen $s "$SECOND_PASS" || return
  rm "$d/a.eds"
  keys $s Enter
  wait_for $s "$CLOSING" || fail "a file that could not be checked ended without errors"
  screen $s | grep -qF "$NO_ERRORS" && fail "the no-errors line was shown"
  screen $s | grep -qF "Cannot open" && fail "the error message was written over the screen"
  escape_and_end $s
  screen $s | grep -qF "Cannot open input file." || fail "the message was not shown after the screen was left"
  [ "$(screen $s | grep -cF "Cannot open input file.")" -eq 1 ] || fail "the message was shown more than once"
  check_terminal $s "$d"
}

# The log cannot be created (a directory stands in its place): the message
# comes after the screen is left when standard error is the terminal, at
# once when it is redirected; the closing choice follows in both cases.
log_not_writable() {
  local d s=log_not_writable
  d=$(new_dir log-not-writable)
  long_comment_file "$d/a.eds"
  mkdir "$d/a.log"
  start $s "$d" || return
  run_eck $s
  answer_each $s "$MENU" "$PROMPT" || return
  wait_for $s "$CLOSING" || fail "no closing choice when the log cannot be written"
  screen $s | grep -qF "Cannot open" && fail "the error message was written over the screen"
  escape_and_end $s
  screen $s | grep -qF "Cannot open ErrorRecord." || fail "the message was not shown after the screen was left"
  check_terminal $s "$d"

  # Standard error redirected: the message is in the file while the closing
  # choice still waits.
  type_line $s clear
  run_eck $s "" "2>err.txt"
  answer_each $s "$MENU" "$PROMPT" || return
  expect_screen $s "$CLOSING" || return
  grep -qF "Cannot open ErrorRecord." "$d/err.txt" || fail "a redirected message was held back"
  escape_and_end $s
}

# The settings file cannot be read (a directory stands in its place): no
# editor is known, which shows when the user asks for it.
settings_unreadable() {
  local d s=settings_unreadable
  d=$(new_dir settings-unreadable)
  long_comment_file "$d/a.eds"
  mkdir "$d/eck.sys"
  start $s "$d" || return
  run_eck $s
  answer_each $s "$MENU" "$PROMPT" "$CLOSING" || return
  wait_for $s "$NO_EDITOR" || fail "an unreadable settings file did not leave the editor unknown"
  final_key $s
  check_terminal $s "$d"
}

# Unreadable and unwritable for an ordinary user (root reads and writes
# whatever the permissions say): the data file made unreadable after the
# menu, the settings file unreadable, the directory not writable.
unprivileged() {
  command -v setpriv >/dev/null && getent passwd nobody >/dev/null || { echo "skip: unprivileged (no setpriv)"; return; }
  local d s=unprivileged as="setpriv --reuid=65534 --regid=65534 --clear-groups"
  d=$(new_dir unprivileged)
  short_file "$d/a.eds"
  printf '0 0 ed\n' >"$d/eck.sys"
  chmod 000 "$d/eck.sys"
  chown -R 65534:65534 "$d"
  start $s "$d" || return
  run_eck $s "$as"
  expect_screen $s "$MENU" || return
  chmod 000 "$d/a.eds"
  chmod 555 "$d"
  keys $s Enter
  wait_for $s "$CLOSING" || fail "no closing choice for an unreadable data file"
  screen $s | grep -qF "$PROMPT" && fail "a prompt was shown for a file that cannot be read"
  keys $s Enter
  wait_for $s "$NO_EDITOR" || fail "an unreadable settings file did not leave the editor unknown"
  final_key $s
  [ -e "$d/a.log" ] && fail "a log appeared in a directory that is not writable"
  screen $s | grep -qF "Cannot open ErrorRecord." || fail "the log failure was not reported"
  chmod 755 "$d"
  check_terminal $s "$d"
}

# Editors that cannot be used: missing, failing, ended by a signal. Each
# gives the failure message and the run ends normally.
editor_failures() {
  local kind
  for kind in missing failing killed; do
    local d s=editor_failures
    d=$(new_dir "editor-$kind")
    long_comment_file "$d/a.eds"
    case $kind in
      missing) printf '0 0 nosuchedit\n' >"$d/eck.sys" ;;
      failing) printf '0 0 failedit\n' >"$d/eck.sys"
        printf '#!/bin/sh\nexit 3\n' >"$d/bin/failedit" ;;
      killed) printf '0 0 diedit\n' >"$d/eck.sys"
        printf '#!/bin/sh\nkill -KILL $$\n' >"$d/bin/diedit" ;;
    esac
    chmod +x "$d"/bin/* 2>/dev/null
    start $s "$d" || return
    run_eck $s
    answer_each $s "$MENU" "$PROMPT" "$CLOSING" || return
    wait_for $s "$EDITOR_FAILED" || fail "$kind editor: no failure message"
    final_key $s "$kind editor"
    check_terminal $s "$d"
    tm kill-session -t $s
  done
}

# An editor that leaves the terminal raw, without echo, the cursor hidden and
# the keypad in application mode: the checker takes the terminal back, draws
# the next cycle whole, reads its keys, and leaves a sane terminal.
editor_strange_mode() {
  local d s=editor_strange_mode
  d=$(new_dir editor-strange)
  long_comment_file "$d/a.eds"
  printf '0 0 oddedit\n' >"$d/eck.sys"
  printf '#!/bin/sh\nstty raw -echo\nprintf "\\033[?25l\\033[?1h\\033=\\033[31m\\033[?1049h"\nexit 0\n' >"$d/bin/oddedit"
  chmod +x "$d/bin/oddedit"
  start $s "$d" || return
  run_eck $s
  answer_each $s "$MENU" "$PROMPT" "$CLOSING" || return
  wait_for $s "$PROMPT" || { fail "the second cycle was not drawn after the editor"; return; }
  keys $s Enter
  wait_for $s "$CLOSING" || { fail "keys are not read after the editor"; return; }
  escape_and_end $s
  check_terminal $s "$d"
}

# SIGINT, SIGTERM and SIGHUP while a check waits at its prompt: the run ends
# at once with the terminal restored and the status of that signal.
signals_during_check() {
  local sig num
  for sig in INT TERM HUP; do
    local d s=signals_during_check pid
    d=$(new_dir "signal-$sig")
    short_file "$d/a.eds"
    start $s "$d" || return
    run_eck $s
    answer_each $s "$MENU" || return
    expect_screen $s "$PROMPT" || return
    pid=$(eck_pid $s)
    kill -s $sig "$pid"
    num=$(kill -l $sig)
    wait_for $s "rc=$((128 + num))" || fail "SIG$sig: eck did not end with status $((128 + num))"
    no_process_left "$pid"
    check_terminal $s "$d"
    [ -e "$d/a.log" ] && fail "SIG$sig: a log was written for an unfinished check"
    tm kill-session -t $s
  done
}

# Signals while the editor runs. The interrupt key goes to the editor, not to
# the waiting checker, which goes on with the next cycle. SIGTERM to the
# checker ends the run and leaves no editor behind on the terminal; closing
# the terminal (SIGHUP) leaves no process behind at all.
signals_during_editor() {
  local d s=signals_during_editor pid editor
  d=$(new_dir signal-editor)
  long_comment_file "$d/a.eds"
  printf '0 0 waitedit\n' >"$d/eck.sys"
  cat >"$d/bin/waitedit" <<'EOF'
#!/bin/bash
echo $$ >editor.pid
trap 'echo INT >>editor.got; exit 0' INT
trap 'echo TERM >>editor.got; exit 0' TERM
echo "editor waiting"
while :; do sleep 0.05; done
EOF
  chmod +x "$d/bin/waitedit"
  start $s "$d" || return
  run_eck $s
  answer_each $s "$MENU" "$PROMPT" "$CLOSING" || return
  wait_for $s "editor waiting" || { fail "the editor did not start"; return; }
  pid=$(eck_pid $s)
  keys $s C-c
  wait_for $s "$PROMPT" || fail "the interrupt key ended the checker instead of the editor"
  grep -qx INT "$d/editor.got" || fail "the editor did not get the interrupt key"
  kill -0 "$pid" 2>/dev/null || fail "the checker ended on the interrupt key while the editor ran"

  # Second cycle: start the editor again and end the checker with SIGTERM.
  rm -f "$d/editor.pid"
  keys $s Enter
  answer_each $s "$CLOSING" || return
  expect_screen $s "editor waiting" || return
  editor=$(cat "$d/editor.pid")
  kill -TERM "$pid"
  wait_for $s "rc=143" || fail "SIGTERM during the editor: eck did not end with status 143"
  no_process_left "$pid" "$editor"
  check_terminal $s "$d"

  # Third run: the terminal goes away while the editor runs.
  rm -f "$d/editor.pid"
  run_eck $s
  answer_each $s "$MENU" "$PROMPT" "$CLOSING" || return
  expect_screen $s "editor waiting" || return
  pid=$(eck_pid $s)
  editor=$(cat "$d/editor.pid")
  tm kill-session -t $s
  no_process_left "$pid" "$editor"
}

# eck started by another program, so that it does not lead its process
# group, and ended by a signal while the editor runs: the signal is passed
# on to the editor, which ends with it; an editor that ignores it is ended
# after a short wait. eck ends with the status of that signal, and leaves
# no editor behind and the terminal restored.
editor_of_a_script() {
  local kind sig
  for kind in ends ignores; do
    for sig in TERM HUP USR1; do
      local d s=editor_of_a_script pid editor num
      d=$(new_dir "script-editor-$kind-$sig")
      long_comment_file "$d/a.eds"
      printf '0 0 scriptedit\n' >"$d/eck.sys"
      {
        printf '#!/bin/bash\necho $$ >editor.pid\n'
        if [ $kind = ends ]; then
          printf "trap 'echo %s >>editor.got; exit 0' %s\n" "$sig" "$sig"
        else
          printf "trap '' %s\n" "$sig"
        fi
        printf 'echo "editor waiting"\nwhile :; do sleep 0.05; done\n'
      } >"$d/bin/scriptedit"
      chmod +x "$d/bin/scriptedit"
      start $s "$d" || return
      run_eck_watched $s
      answer_each $s "$MENU" "$PROMPT" "$CLOSING" || return
      expect_screen $s "editor waiting" || return
      pid=$(watched_pid $s) || { fail "no eck process"; return; }
      editor=$(cat "$d/editor.pid")
      num=$(kill -l $sig)
      kill -s $sig "$pid"
      wait_for $s "ended with status $((128 + num))" || fail "$kind, SIG$sig: eck did not end with status $((128 + num))"
      no_process_left "$pid" "$editor"
      if [ $kind = ends ]; then
        grep -qx $sig "$d/editor.got" 2>/dev/null || fail "$kind, SIG$sig: the editor was not given the signal"
      fi
      check_terminal $s "$d"
      tm kill-session -t $s
    done
  done
}

# Named pipes where files are expected, as an archive from someone else may
# hold them: a settings file that is a pipe must not hold the start up, nor a
# data file replaced by one after the menu the check.
named_pipes() {
  local d s=named_pipes pid
  d=$(new_dir pipes)
  short_file "$d/a.eds"
  mkfifo "$d/eck.sys"
  start $s "$d" || return
  run_eck $s
  if ! wait_for $s "$MENU" 2>/dev/null; then
    fail "a settings file that is a named pipe holds the start up"
    pid=$(eck_pid $s)
    [ -n "$pid" ] && kill -TERM "$pid"
    expect_screen $s "rc=" || return
    check_terminal $s "$d"
    return
  fi
  rm "$d/a.eds"
  mkfifo "$d/a.eds"
  keys $s Enter
  if ! wait_for $s "$CLOSING" 2>/dev/null; then
    fail "a data file replaced by a named pipe after the menu holds the check"
    pid=$(eck_pid $s)
    [ -n "$pid" ] && kill -TERM "$pid"
    expect_screen $s "rc=" || return
    check_terminal $s "$d"
    return
  fi
  escape_and_end $s
  check_terminal $s "$d"
}

# The stop key (Ctrl-Z) while the editor runs stops the editor and the run
# together and gives the shell its terminal; after fg and the editor's
# return the next cycle is drawn whole, with nothing of the editor left.
stop_and_continue() {
  local d s=stop_and_continue pid
  d=$(new_dir stop)
  long_comment_file "$d/a.eds"
  printf '0 0 stopedit\n' >"$d/eck.sys"
  printf '#!/bin/sh\necho "editor waiting"\nwhile [ ! -e done ]; do sleep 0.05; done\nexit 0\n' >"$d/bin/stopedit"
  chmod +x "$d/bin/stopedit"
  start $s "$d" || return
  run_eck $s
  answer_each $s "$MENU" "$PROMPT" "$CLOSING" || return
  expect_screen $s "editor waiting" || return
  pid=$(eck_pid $s)
  keys $s C-z
  wait_for $s "Stopped" || { fail "the stop key did not stop the editor and the run"; return; }
  type_line $s "fg"
  sleep 0.3
  : >"$d/done"
  wait_for $s "$PROMPT" || fail "the next cycle was not drawn after the stopped editor returned"
  screen $s | grep -qF "editor waiting" && fail "the editor's output stayed over the screen"
  keys $s Enter
  expect_screen $s "$CLOSING" || return
  escape_taken $s
  keys $s Enter
  # The shell went on with the command line when the run stopped; the
  # status of fg is the run's.
  no_process_left "$pid"
  type_line $s "echo fg-rc=\$?"
  wait_for $s "fg-rc=0" || fail "eck did not end with status 0"
  check_terminal $s "$d"
}

# The terminal made too small during a check and during a choice, then large
# again: the screen comes back whole, exactly as it was, and the keys act.
resize_during_run() {
  local d s=resize_during_run before after
  d=$(new_dir resize)
  short_file "$d/a.eds"
  good_file "$d/b.eds"
  start $s "$d" || return
  run_eck $s
  expect_screen $s "$MENU" || return
  before=$(screen $s)
  tm resize-window -t $s -x 60 -y 20
  expect_screen $s "$SMALL" || return
  screen $s | grep -qF "$MENU" && fail "menu: a clipped screen was shown on a small terminal"
  tm resize-window -t $s -x 80 -y 25
  wait_for $s "$MENU" || fail "menu: not redrawn after the resize"
  after=$(screen $s)
  [ "$before" = "$after" ] || { fail "menu: the screen differs after the resize"; diff <(echo "$before") <(echo "$after") >&2; }
  keys $s Down
  keys $s Enter
  wait_for $s "$PROMPT" || { fail "menu: the choice does not act after the resize"; return; }
  keys $s Enter
  expect_screen $s "$SECOND_PASS" || return

  # During the check, at the second prompt.
  before=$(screen $s)
  tm resize-window -t $s -x 70 -y 22
  expect_screen $s "$SMALL" || return
  tm resize-window -t $s -x 100 -y 30
  wait_for $s "$SECOND_PASS" || fail "check: not redrawn after the resize"
  after=$(screen $s | head -25 | sed 's/ *$//')
  [ "$(echo "$before" | sed 's/ *$//')" = "$after" ] ||
    { fail "check: the screen differs after the resize"; diff <(echo "$before") <(echo "$after") >&2; }
  keys $s Enter
  wait_for $s "$NO_ERRORS" || fail "check: the run did not go on after the resize"
  final_key $s
  check_terminal $s "$d"
}

run_scenarios vanished_data_file vanished_after_header log_not_writable settings_unreadable unprivileged \
  named_pipes editor_failures editor_strange_mode signals_during_check signals_during_editor editor_of_a_script \
  stop_and_continue resize_during_run
harness_finish
