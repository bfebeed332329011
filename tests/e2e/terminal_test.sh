#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck in a real terminal (tmux, UTF-8): the frame closed and aligned on 80 x 25
# and 80 x 24, the notice on a smaller terminal, the cursor on the marked
# choice, colours and their absence, Ctrl-C with and without break checking,
# the starts that are refused, and a usable terminal after every end.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=harness.sh
. "$here/harness.sh"
use_built_eck
harness_begin

# A copy of the bundled examples for each scenario.
new_dir() {
  local d="$work/$1"
  mkdir -p "$d"
  cp -r "$examples/." "$d/"
  chmod -R u+w "$d"
  echo "$d"
}

# The frame as the terminal shows it: corners of rows 2 and 24 and the side
# pieces between them at columns 5 and 77, the edges unbroken. Columns are
# counted as the terminal counts them, wide characters taking two.
check_frame() {  # session
  screen "$1" | python3 -c '
import sys, unicodedata
rows = sys.stdin.read().split("\n")
def cells(line):
    out = []
    for ch in line:
        out.append(ch)
        if unicodedata.east_asian_width(ch) in "WF":
            out.append("")
    return out + [" "] * (80 - len(out))
bad = []
def at(row, col):
    return cells(rows[row - 1])[col - 1] if row <= len(rows) else "?"
for row, left, right in ((2, "┌", "┐"), (24, "└", "┘")):
    if at(row, 5) != left or at(row, 77) != right:
        bad.append("row %d corners: %r %r" % (row, at(row, 5), at(row, 77)))
    gaps = [c for c in range(6, 77) if at(row, c) != "─"]
    if gaps:
        bad.append("row %d edge broken at columns %s" % (row, gaps[:5]))
for row in range(3, 24):
    if at(row, 5) != "│" or at(row, 77) != "│":
        bad.append("row %d sides: %r %r" % (row, at(row, 5), at(row, 77)))
if at(1, 5) != " ":
    bad.append("row 1 is written")
print("\n".join(bad))
sys.exit(1 if bad else 0)
' >&2 || fail "the frame is not closed and aligned"
}

# ---------------------------------------------------------------------------

# 80 x 25 and 80 x 24: the whole frame shows, the host cursor rests on the
# marked choice and follows it, Ctrl-L draws the same screen again.
frame_and_cursor() {
  local size
  for size in 25 24; do
    local d s=frame_and_cursor before
    d=$(new_dir "frame-$size")
    start $s "$d" 80 $size || return
    run_eck $s
    wait_for $s "$MENU" || { fail "80 x $size: no menu"; return; }
    check_frame $s
    # The first marker stands at column 14 of row 5 (13,4 counted from 0).
    marker_at $s 4 || fail "80 x $size: cursor at $(cursor $s), not on the marker"
    keys $s Down
    marker_at $s 5 || fail "80 x $size: cursor at $(cursor $s) after cursor down"
    until_still $s
    before=$(screen $s)
    redrawn $s || fail "80 x $size: Ctrl-L drew nothing"
    [ "$before" = "$(screen $s)" ] || fail "80 x $size: Ctrl-L changed the screen"
    [ $size = 25 ] && [ -n "$(screen $s | sed -n 25p | tr -d ' ')" ] && fail "row 25 is written"
    escape_and_end $s
    check_terminal $s "$d"
    tm kill-session -t $s
  done
}

# Smaller than 80 x 24: a short notice, keys do nothing; the screen once the
# terminal is large enough.
too_small() {
  local d s=too_small
  d=$(new_dir small)
  start $s "$d" 70 20 || return
  run_eck $s
  wait_for $s "at least 80 x 24" || { fail "no notice on a 70 x 20 terminal"; return; }
  screen $s | grep -qF "$MENU" && fail "a clipped screen was shown"
  keys_read $s Enter
  tm resize-window -t $s -x 80 -y 24
  wait_for $s "$MENU" || { fail "the screen did not come when the terminal grew"; return; }
  screen $s | grep -qF "$PROMPT" && fail "a key typed while the screen could not be seen acted"
  check_frame $s
  escape_and_end $s
  check_terminal $s "$d"
}

# Colours: the frame reversed in white, the marker in red; without colour
# (NO_COLOR) the reversed texts stay reversed and no colour is sent.
colours() {
  local mode
  for mode in colour no-colour; do
    local d s=colours extra="" row2 all
    d=$(new_dir "$mode")
    [ $mode = no-colour ] && extra="NO_COLOR=1"
    start $s "$d" 80 25 "$extra" || return
    run_eck $s
    expect_screen $s "$MENU" || return
    all=$(tm capture-pane -p -e -t $s)
    row2=$(sed -n 2p <<<"$all")
    grep -qF $'\e[7m' <<<"$row2" || fail "$mode: the frame is not reversed"
    if [ $mode = colour ]; then
      grep -qE $'\e\\[(37|7;37|37;7)m' <<<"$row2" || fail "colour: the frame is not white"
    else
      grep -qE $'\e\\[3[0-7]m' <<<"$all" && fail "no-colour: a colour was sent"
    fi
    escape_and_end $s
    tm kill-session -t $s
  done
}

# Ctrl-C while a choice waits (break checking on) ends the run at once with
# status 130; while a key wait holds a check (break checking off) it is an
# ordinary key, and so is the stop key, Ctrl-Z.
ctrl_c() {
  local d s=ctrl_c key
  d=$(new_dir ctrl-c)
  for key in C-c C-z; do
    start $s "$d" || return
    run_eck $s
    answer_each $s "$MENU" || return
    expect_screen $s "$PROMPT" || return
    keys $s $key
    wait_for $s "$SECOND_PASS" || fail "$key at a key wait did not act as a key"
    screen $s | grep -qE "rc=|Stopped" && fail "$key at a key wait ended or stopped the run"
    type_line $s ""  # harmless if the run went on to another wait
    tm kill-session -t $s
  done

  start $s "$d" || return
  run_eck $s
  expect_screen $s "$MENU" || return
  keys $s C-c
  wait_for $s "rc=130" || fail "Ctrl-C in a choice did not end the run with status 130"
  check_terminal $s "$d"
}

# Starts that cannot show the screen say why and end with a non-zero status.
refused() {
  local d s=refused
  d=$(new_dir refused)
  start $s "$d" || return
  local cmd expect n=0
  while IFS='|' read -r cmd expect; do
    n=$((n + 1))
    type_line $s "$cmd $ECK 2>err$n.txt; echo \"ca\"\"se$n=\$?.\""
    expect_screen $s "case$n=" || continue
    screen $s | grep -q "case$n=0\." && fail "$cmd: status 0"
    grep -qF -- "$expect" "$d/err$n.txt" || fail "$cmd: message lacks '$expect': $(cat "$d/err$n.txt")"
  done <<'EOF'
env LANG=C LC_ALL=|LANG=C.UTF-8
env LC_ALL=POSIX|C.UTF-8
env TERM=dumb|dumb
env TERM=no-such-terminal|not known
env -u TERM|TERM
EOF
  type_line $s "$ECK </dev/null 2>err.txt; echo \"no\"\"tty=\$?.\""
  if expect_screen $s "notty="; then
    screen $s | grep -q "notty=0\." && fail "no terminal: status 0"
  fi
  grep -qF "terminal" "$d/err.txt" || fail "no terminal: no message"
  check_terminal $s "$d"
}

# A terminal without colours whose description puts delays into its
# control strings (vt100): the delays never show as text, the frame stands
# closed, the reversed texts reversed and no colour is sent.
no_colour_terminal() {
  local d s=no_colour_terminal all
  d=$(new_dir vt100)
  start $s "$d" 80 25 "TERM=vt100" || return
  run_eck $s
  expect_screen $s "$MENU" || return
  all=$(tm capture-pane -p -e -t $s)
  grep -qF '$<' <<<"$all" && fail "a terminfo delay was written as text"
  check_frame $s
  grep -qF $'\e[7m' <<<"$(sed -n 2p <<<"$all")" || fail "the frame is not reversed"
  grep -qE $'\e\\[3[0-7]m' <<<"$all" && fail "a colour was sent"
  escape_and_end $s
  check_terminal $s "$d"
}

# Ctrl-L draws the whole screen again, even over what something else wrote
# onto the terminal meanwhile.
redraw() {
  local d s=redraw before tty
  d=$(new_dir redraw)
  start $s "$d" || return
  run_eck $s
  expect_screen $s "$MENU" || return
  before=$(screen $s)
  tty=$(tm display -p -t $s '#{pane_tty}')
  printf 'NOISE\e[5;10HXXXXXXXX\e[12;1H\e[K\e[20;1H\e[J' >"$tty"
  expect_screen $s "XXXXXXXX" || return
  redrawn $s || fail "Ctrl-L drew nothing"
  [ "$before" = "$(screen $s)" ] || { fail "Ctrl-L did not draw the screen whole"; screen $s >&2; }
  escape_and_end $s
}

# A long check, drawn at most once a frame while it runs, with findings at
# its end: every screen that waits for a key is exact, the same as the whole
# screen drawn again (Ctrl-L).
paced_drawing() {
  local d s=paced_drawing text before
  d="$work/paced"
  mkdir -p "$d"
  # The six sound problems of one example 98 times over, then the three
  # faulty ones of another.
  python3 - "$examples/eitango.eds" "$examples/sentaku.eds" "$d/long.eds" <<'PY'
import sys
good = open(sys.argv[1], "rb").read().split(b"\n")
bad = open(sys.argv[2], "rb").read().split(b"\n")
title = good[1].rsplit(b" ", 1)[0]
out = [good[0], title + b" 591"] + good[2:6] + good[6:36] * 98 + bad[4:19]
open(sys.argv[3], "wb").write(b"\n".join(out) + b"\n")
PY
  [ -s "$d/long.eds" ] || { fail "no data file"; return; }
  start $s "$d" || return
  run_eck $s
  expect_screen $s "$MENU" || return
  keys $s Enter
  for text in "$PROMPT" "$SECOND_PASS" "$CLOSING"; do
    expect_screen $s "$text" || return
    before=$(screen $s)
    redrawn $s || fail "Ctrl-L at '$text' drew nothing"
    [ "$before" = "$(screen $s)" ] ||
      { fail "the screen at '$text' was not what a whole drawing shows"; diff <(echo "$before") <(screen $s) >&2; }
    [ "$text" = "$CLOSING" ] || keys $s Enter
  done
  screen $s | grep -qF "2962 行までチェックしました" || fail "the end of the check is not shown"
  escape_and_end $s
  check_terminal $s "$d"
}

# eck alone in a session of its own, waiting in the menu.
direct() {  # session dir [env...]
  local s=$1 d=$2
  shift 2
  tm kill-session -t $s 2>/dev/null
  tm new-session -d -s $s -x 80 -y 25 -c "$d" "env -i PATH=/usr/bin:/bin TERM=screen LANG=C.UTF-8 $* $ECK"
  expect_screen $s "$MENU" || return 1
}

# The milliseconds from a key sent in the menu until the menu has gone.
menu_gone_after() {  # session key
  local t0
  t0=$(date +%s%N)
  tm send-keys -t "$1" "$2"
  while screen "$1" | grep -qF "$MENU" && [ $(($(date +%s%N) - t0)) -lt 30000000000 ]; do
    sleep 0.01
  done
  echo $((($(date +%s%N) - t0) / 1000000))
}

marker_at() {  # session row: waits for the host cursor to stand on the marker of that row (from 0)
  local i
  for ((i = 0; i < 1500; i++)); do
    [ "$(cursor $1)" = "13,$2" ] && return 0
    sleep 0.02
  done
  return 1
}

# The keys as terminals send them, typed into the menu: the cursor keys in
# normal and application mode move the marker (the host cursor goes with
# it), other keys do nothing, every form of RETURN starts the check, a lone
# ESC acts within about 100 ms, or after ESCDELAY where the user set one, and
# a cursor key whose bytes come apart on a slow link is no ESC.
key_input() {
  local d s=key_input hex row
  d=$(new_dir keys)
  direct $s "$d" || return
  while read -r row hex; do
    # shellcheck disable=SC2086
    tm send-keys -t $s -H $hex
    marker_at $s "$row" || fail "keys $hex: host cursor at $(cursor $s), not on row $row"
  done <<'KEYS'
5 1b 5b 42
6 1b 4f 42
7 1b 5b 43
8 1b 4f 43
7 1b 5b 41
6 1b 4f 41
5 1b 5b 44
4 1b 4f 44
4 1b 5b 31 3b 35 42
4 78
KEYS
  for hex in 0d 0a "1b 4f 4d"; do
    direct $s "$d" || return
    # shellcheck disable=SC2086
    tm send-keys -t $s -H $hex
    wait_for $s "$PROMPT" || fail "keys $hex did not act as RETURN"
  done

  # A lone ESC takes the cancel line, and the menu goes. Its time is
  # counted beyond what RETURN takes to make the menu go, which is what the
  # machine and the terminal add to any key; of three tries the quickest
  # counts, as a moment the machine was busy elsewhere is no wait of eck's.
  local ms ret tries delay
  for delay in "" 1000; do
    tries=""
    for _ in 1 2 3; do
      direct $s "$d" ${delay:+ESCDELAY=$delay} || return
      ret=$(menu_gone_after $s Enter)
      direct $s "$d" ${delay:+ESCDELAY=$delay} || return
      ms=$(menu_gone_after $s Escape)
      tries+=" $ms ms (RETURN $ret ms)"
      if [ -z "$delay" ]; then
        [ $((ms - ret)) -le 400 ] && continue 2
      else
        [ $ms -ge 900 ] && [ $((ms - ret)) -le 2500 ] && continue 2
      fi
    done
    fail "${delay:+with ESCDELAY=$delay }a lone ESC took$tries"
  done
  # The bytes of a cursor key come apart, well within the ESC delay.
  direct $s "$d" ESCDELAY=5000 || return
  tm send-keys -t $s -H 1b
  sleep 0.3
  tm send-keys -t $s -H 5b 42
  marker_at $s 5 || fail "a cursor key cut in two: host cursor at $(cursor $s)"
  screen $s | grep -qF "$MENU" || fail "a cursor key cut in two acted as ESC"
  tm kill-session -t $s
}

# A control sequence that never ends, pasted into the menu (ESC [ and 4 MB
# of digits): it is given up and passed over as it comes, the menu stays,
# and the cursor key after it moves the marker at once.
endless_sequence() {
  local d s=endless_sequence
  d=$(new_dir endless)
  { printf '\033['; head -c 4194304 /dev/zero | tr '\0' 0; } >"$work/endless.txt"
  direct $s "$d" || return
  tm load-buffer -b endless "$work/endless.txt"
  tm paste-buffer -d -r -b endless -t $s
  tm send-keys -t $s Down
  marker_at $s 5 || fail "the key after an endless sequence did not move the marker within 30 s"
  screen $s | grep -qF "$MENU" || fail "the endless sequence ended the menu"
  tm kill-session -t $s
}

# SIGINT, SIGTERM and SIGHUP while a choice waits end the run with the
# status of that signal and the terminal restored.
signals_in_choice() {
  local d s=signals_in_choice sig pid
  d=$(new_dir signals)
  start $s "$d" || return
  for sig in INT TERM HUP; do
    type_line $s "clear"
    run_eck $s
    expect_screen $s "$MENU" || return
    pid=$(eck_pid $s)
    [ -n "$pid" ] || { fail "no eck process"; return; }
    kill -s $sig "$pid"
    wait_for $s "rc=$((128 + $(kill -l $sig)))" || fail "SIG$sig in a choice: wrong status"
    check_terminal $s "$d"
  done
}

# Every signal that ends the program, sent while a choice waits: the
# terminal is restored (normal screen, cursor shown, keypad mode off, a sane
# line discipline) and the program ends with the status a shell gives for
# that signal; a signal of a fault in the program ends it as that fault
# does, by the signal itself (the core dump kept), or, in a sanitizer build
# that reports the fault, with that report.
ending_signals() {
  local d s=ending_signals sig num pid want
  d=$(new_dir ending)
  start $s "$d" || return
  type_line $s "ulimit -c 0"
  for sig in HUP INT QUIT ILL ABRT FPE SEGV BUS PIPE ALRM TERM USR1 USR2 XCPU VTALRM PROF; do
    num=$(kill -l $sig)
    case $sig in
      ILL | ABRT | FPE | SEGV | BUS) want="ended by signal $num" ;;
      *) want="ended with status $((128 + num))" ;;
    esac
    type_line $s "clear"
    run_eck_watched $s "2>err-$sig.txt"
    expect_screen $s "$MENU" || return
    pid=$(watched_pid $s) || { fail "SIG$sig: no eck process"; return; }
    kill -s $sig "$pid"
    expect_screen $s "ended " || return
    if ! screen $s | grep -qF "$want"; then
      grep -q "ERROR: .*Sanitizer: $sig" "$d/err-$sig.txt" ||
        fail "SIG$sig: $(screen $s | grep ended), not $want"
    fi
    check_terminal $s "$d"
  done
}

# Stopped while a choice waits, by the stop signal (the terminal is given
# back before the process stops) or by one that cannot be handled, then
# continued with fg: the terminal is taken again, the screen drawn whole as
# it was, and the keys read as keys.
stop_and_continue() {
  local d s=stop_and_continue sig before
  d=$(new_dir stop)
  start $s "$d" || return
  for sig in TSTP STOP; do
    type_line $s "clear"
    run_eck $s
    expect_screen $s "$MENU" || return
    before=$(screen $s)
    kill -s $sig "$(eck_pid $s)"
    expect_screen $s "Stopped" || return
    [ $sig = TSTP ] && check_terminal $s "$d"
    type_line $s "fg"
    expect_screen $s "$MENU" || return
    local i
    for ((i = 0; i < 40; i++)); do
      [ "$before" = "$(screen $s)" ] && break
      sleep 0.05
    done
    [ "$before" = "$(screen $s)" ] || { fail "SIG$sig: the screen was not drawn whole after fg"; screen $s >&2; }
    keys $s Down
    marker_at $s 5 || fail "SIG$sig: a key after fg did not move the marker: cursor at $(cursor $s)"
    escape_taken $s
    keys $s Enter
    # The shell went on with the command line when the run stopped; the
    # status of fg is the run's. Typed only once the run has ended, so that
    # no key of it reaches eck.
    for ((i = 0; i < 300; i++)); do
      [ -z "$(eck_pid $s)" ] && break
      sleep 0.1
    done
    type_line $s "echo fg-rc=\$?"
    wait_for $s "fg-rc=0" || fail "SIG$sig: eck did not end with status 0 after fg"
    check_terminal $s "$d"
  done
}

# A message on the standard error stream, held while the screen is up on the
# same terminal, is still shown when a signal ends the run: here the data
# file goes after both header passes, and SIGTERM comes in the closing
# choice.
message_on_signal() {
  local d s=message_on_signal pid step
  d="$work/message"
  mkdir "$d"
  printf 'comment\nTitle 0\n1\nunit\n' >"$d/a.eds"
  past_memory_bound "$d/a.eds"  # so that each pass opens it
  start $s "$d" || return
  run_eck $s
  answer_each $s "$MENU" "$PROMPT" || return  # on through both header passes
  expect_screen $s "$SECOND_PASS" || return
  rm "$d/a.eds"
  keys $s Enter
  expect_screen $s "エディターを起動" || return
  screen $s | grep -qF "Cannot open input file." && fail "the message was written over the screen"
  pid=$(eck_pid $s)
  kill -TERM "$pid"
  wait_for $s "rc=143" || fail "SIGTERM: wrong status"
  screen $s | grep -qF "Cannot open input file." || fail "the held message was lost when SIGTERM ended the run"
  check_terminal $s "$d"
}

run_scenarios frame_and_cursor too_small colours no_colour_terminal redraw key_input signals_in_choice \
  paced_drawing endless_sequence ending_signals stop_and_continue message_on_signal ctrl_c refused
harness_finish
