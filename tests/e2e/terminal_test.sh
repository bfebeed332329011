#!/usr/bin/env bash
# eck in a real terminal (tmux, UTF-8): the frame closed and aligned on 80 x 25
# and 80 x 24, the notice on a smaller terminal, the cursor on the marked
# choice, colours and their absence, Ctrl-C with and without break checking,
# the starts that are refused, and a usable terminal after every end.
set -uo pipefail
: "${ECK:?ECK names the eck binary}"
ECK=$(readlink -f "$ECK")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
examples=${ECK_SOURCE_DIR:-$here/../..}/examples

sock=eck-$$
work=$(mktemp -d)
chmod 755 "$work"
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL [$scenario]: $*" >&2
  failures=$((failures + 1))
}

MENU="チェックするデータを選びなさい"
PROMPT="何かキーを押して下さい"
SECOND_PASS="問題数上限　チェック  ＯＫ"

# A copy of the bundled examples for each scenario.
new_dir() {
  local d="$work/$1"
  mkdir -p "$d"
  cp -r "$examples/." "$d/"
  chmod -R u+w "$d"
  echo "$d"
}

start() {  # session dir cols rows [extra env]
  tm new-session -d -s "$1" -x "$3" -y "$4" -c "$2" \
    "env -i PATH=/usr/bin:/bin HOME=$2 TERM=screen LANG=C.UTF-8 ${5:-} PS1='prompt\$ ' bash --norc --noprofile -i"
  wait_for "$1" 'prompt$' 10
}

screen() { tm capture-pane -p -t "$1"; }

wait_for() {  # session text [seconds]
  local i
  for ((i = 0; i < ${3:-10} * 20; i++)); do
    screen "$1" | grep -qF -- "$2" && return 0
    sleep 0.05
  done
  echo "--- [$scenario] timed out waiting for: $2" >&2
  screen "$1" >&2
  return 1
}

type_line() { tm send-keys -t "$1" -l "$2" && tm send-keys -t "$1" Enter; }
keys() { local s=$1; shift; tm send-keys -t "$s" "$@"; }
run_eck() { type_line "$1" "${2:-} $ECK ${3:-}; echo \"rc=\$?\""; }
cursor() { tm display -p -t "$1" '#{cursor_x},#{cursor_y}'; }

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

# The terminal after eck has ended: normal screen, cursor shown, a sane line
# discipline, and a shell that answers.
check_terminal() {  # session dir
  [ "$(tm display -p -t "$1" '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
  [ "$(tm display -p -t "$1" '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
  type_line "$1" "stty -a >stty.txt; echo ok-\$((40+2))"
  wait_for "$1" "ok-42" 5 || { fail "the shell does not answer"; return; }
  local mode
  mode=$(tr '\n' ' ' <"$2/stty.txt")
  for flag in icanon echo isig icrnl opost; do
    grep -Eq "(^| )$flag( |$)" <<<"$mode" || fail "terminal mode lacks $flag"
  done
}

# Ends a run that waits in the menu: ESC takes the cancel line, then the
# last key wait.
end_from_menu() {  # session
  keys "$1" Escape
  sleep 0.3
  keys "$1" Enter
  wait_for "$1" "rc=0" || fail "eck did not end with status 0"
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
    sleep 0.3
    check_frame $s
    # The first marker stands at column 14 of row 5 (13,4 counted from 0).
    [ "$(cursor $s)" = "13,4" ] || fail "80 x $size: cursor at $(cursor $s), not on the marker"
    keys $s Down
    sleep 0.3
    [ "$(cursor $s)" = "13,5" ] || fail "80 x $size: cursor at $(cursor $s) after cursor down"
    before=$(screen $s)
    keys $s C-l
    sleep 0.3
    [ "$before" = "$(screen $s)" ] || fail "80 x $size: Ctrl-L changed the screen"
    [ $size = 25 ] && [ -n "$(screen $s | sed -n 25p | tr -d ' ')" ] && fail "row 25 is written"
    end_from_menu $s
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
  keys $s Enter
  sleep 0.3
  tm resize-window -t $s -x 80 -y 24
  wait_for $s "$MENU" || { fail "the screen did not come when the terminal grew"; return; }
  screen $s | grep -qF "$PROMPT" && fail "a key typed while the screen could not be seen acted"
  check_frame $s
  end_from_menu $s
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
    wait_for $s "$MENU" || return
    sleep 0.3
    all=$(tm capture-pane -p -e -t $s)
    row2=$(sed -n 2p <<<"$all")
    grep -qF $'\e[7m' <<<"$row2" || fail "$mode: the frame is not reversed"
    if [ $mode = colour ]; then
      grep -qE $'\e\\[(37|7;37|37;7)m' <<<"$row2" || fail "colour: the frame is not white"
    else
      grep -qE $'\e\\[3[0-7]m' <<<"$all" && fail "no-colour: a colour was sent"
    fi
    end_from_menu $s
    tm kill-session -t $s
  done
}

# Ctrl-C while a choice waits (break checking on) ends the run at once with
# status 130; while a key wait holds a check (break checking off) it is an
# ordinary key.
ctrl_c() {
  local d s=ctrl_c
  d=$(new_dir ctrl-c)
  start $s "$d" 80 25 || return
  run_eck $s
  wait_for $s "$MENU" || return
  keys $s Enter
  wait_for $s "$PROMPT" || return
  keys $s C-c
  wait_for $s "$SECOND_PASS" || fail "Ctrl-C at a key wait did not act as a key"
  screen $s | grep -q "rc=" && fail "Ctrl-C at a key wait ended the run"
  type_line $s ""  # harmless if the run went on to another wait
  tm kill-session -t $s

  start $s "$d" 80 25 || return
  run_eck $s
  wait_for $s "$MENU" || return
  keys $s C-c
  wait_for $s "rc=130" || fail "Ctrl-C in a choice did not end the run with status 130"
  check_terminal $s "$d"
}

# Starts that cannot show the screen say why and end with a non-zero status.
refused() {
  local d s=refused
  d=$(new_dir refused)
  start $s "$d" 80 25 || return
  local cmd expect n=0
  while IFS='|' read -r cmd expect; do
    n=$((n + 1))
    type_line $s "$cmd $ECK 2>err$n.txt; echo \"ca\"\"se$n=\$?.\""
    wait_for $s "case$n=" 5 || continue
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
  wait_for $s "notty=" 5 && { screen $s | grep -q "notty=0\." && fail "no terminal: status 0"; }
  grep -qF "terminal" "$d/err.txt" || fail "no terminal: no message"
  check_terminal $s "$d"
}

for s in frame_and_cursor too_small colours ctrl_c refused; do
  scenario=$s
  $s
  tm kill-session -t $s 2>/dev/null
done

if [ $failures -ne 0 ]; then
  echo "terminal_test: $failures failures" >&2
  exit 1
fi
echo "terminal_test: all scenarios passed"
