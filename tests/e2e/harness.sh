# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The pieces every script that drives eck in a real terminal uses: a tmux
# server of the script's own, a scratch directory, polling the screen for a
# text, typing keys, and checking the terminal once a run has ended. Sourced,
# never run alone: a script sources it, then calls harness_begin.

# Texts of the screens, as the terminal shows them.
MENU="チェックするデータを選びなさい"
PROMPT="何かキーを押して下さい"
SECOND_PASS="問題数上限　チェック  ＯＫ"
CLOSING="データを修正して下さい"

# The eck under test, as the build names it in ECK, and the bundled
# examples beside this harness.
use_built_eck() {
  : "${ECK:?ECK names the eck binary}"
  ECK=$(readlink -f "$ECK")
  examples=${ECK_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}/examples
}

test_name=$(basename "$0" .sh)
scenario=$test_name
failures=0

tm() { tmux -L "$sock" -f /dev/null "$@"; }

harness_cleanup() {
  tm kill-server 2>/dev/null || true
  rm -rf "$work"
}

# The socket and the scratch directory ($work) of this run, both gone when
# the script ends.
harness_begin() {
  sock=eck-$test_name-$$
  work=$(mktemp -d)
  chmod 755 "$work"
  trap harness_cleanup EXIT
  write_watcher
  # A session that lasts the whole run keeps the server up between the
  # scenarios' sessions: once its last session goes the server exits, and
  # the next new-session could race that exit. Without tmux there is none,
  # and every session a script then starts fails.
  if command -v tmux >/dev/null; then
    tm new-session -d -s keeper -x 80 -y 25 "sleep 600"
  fi
}

# Data files. A good header with no problems has no faults; one problem
# declared and none present is one error after both header prompts; a
# comment line of 69 bytes fails the first header pass at once (a log of
# 33 bytes).
good_file() { printf 'comment\nTitle 0\n1\nunit\n' >"$1"; }
short_file() { printf 'comment\nTitle 1\n1\nunit\n' >"$1"; }
long_comment_file() { printf '%069d\nTitle 0\n1\nunit\n' 0 >"$1"; }
# The same lines in a file too large to be held in memory, which each pass
# then opens afresh: a megabyte of carriage returns, which reading drops,
# after the first line's text.
past_memory_bound() {
  { head -n 1 "$1" | tr -d '\n'; head -c 1048577 /dev/zero | tr '\0' '\r'; echo; tail -n +2 "$1"; } >"$1.new"
  mv "$1.new" "$1"
}

# A directory for one scenario under $work, with a bin/ on the PATH for
# editors.
new_dir() {
  local d="$work/$1"
  mkdir -p "$d/bin"
  chmod 755 "$d" "$d/bin"
  echo "$d"
}

fail() {
  echo "FAIL [$scenario]: $*" >&2
  failures=$((failures + 1))
}

screen() { tm capture-pane -p -t "$1"; }
cursor() { tm display -p -t "$1" '#{cursor_x},#{cursor_y}'; }
# All a look at the terminal shows: the text, its colours and attributes
# (a choice moves its marker by reversing another line), and the cursor.
look() { tm capture-pane -p -e -t "$1"; cursor "$1"; }

# The eck processes whose terminal is the session's.
eck_pids() {  # session
  ps -t "$(tm display -p -t "$1" '#{pane_tty}')" -o pid=,comm= 2>/dev/null | awk '$2 == "eck" { print $1 }'
}

# Whether none of the processes is drawing: each asleep (waiting for a key,
# for an editor, for a signal) or stopped, and none held in a write to the
# terminal. A process that has ended draws nothing either.
none_drawing() {  # pid...
  local p state wchan
  for p in "$@"; do
    state=$(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null) || continue
    case ${state%% *} in S | T | t | Z) ;; *) return 1 ;; esac
    wchan=$(cat "/proc/$p/wchan" 2>/dev/null)
    [ "$wchan" != wait_woken ] || return 1
  done
}

# Waits until the screen eck drew stands still: eck draws nothing, and the
# screen and the cursor are the same at two looks a moment apart. The
# terminal shows a frame as it reads it, piece by piece, so a screen taken
# the moment a text appears can still hold parts of the screen before.
# Without an eck on the terminal there is nothing to wait for.
until_still() {  # session
  local pids i a b
  pids=$(eck_pids "$1")
  [ -n "$pids" ] || return 0
  for ((i = 0; i < 100; i++)); do
    # shellcheck disable=SC2086 # one word per process
    if none_drawing $pids; then
      a=$(look "$1")
      sleep 0.1
      # shellcheck disable=SC2086
      if none_drawing $pids; then
        b=$(look "$1")
        [ "$a" = "$b" ] && return 0
      fi
    else
      sleep 0.1
    fi
  done
  echo "--- [$scenario] the screen did not stand still" >&2
}

# Waits for a text on the screen, and then for the screen to stand still,
# so that what the scenario reads next of it is whole. The time is generous
# for a machine busy with much else: only a screen that never comes takes
# it all.
wait_for() {  # session text [seconds]
  local i
  for ((i = 0; i < ${3:-30} * 20; i++)); do
    if screen "$1" | grep -qF -- "$2"; then
      until_still "$1"
      return 0
    fi
    sleep 0.05
  done
  echo "--- [$scenario] timed out waiting for: $2" >&2
  screen "$1" >&2
  return 1
}

# Keys, and a wait until eck has read them and the screen stands still:
# for a key that is to find eck where it is now, before the next step
# (a resize, another key) changes that. Where the kernel does not say what
# eck has read, a moment's wait stands in.
keys_read() {  # session key...
  local s=$1 pid before i
  shift
  pid=$(eck_pids "$s" | head -1)
  before=$(sed -n 's/^rchar: //p' "/proc/$pid/io" 2>/dev/null)
  tm send-keys -t "$s" "$@"
  if [ -z "$before" ]; then
    sleep 0.3
    return
  fi
  for ((i = 0; i < 600; i++)); do
    [ "$(sed -n 's/^rchar: //p' "/proc/$pid/io" 2>/dev/null)" != "$before" ] && break
    sleep 0.05
  done
  until_still "$s"
}

# Ctrl-L, and a wait until eck has drawn the screen again and it stands
# still; false when nothing was drawn.
redrawn() {  # session
  local out="$work/drawn-$1" i
  : >"$out"
  tm pipe-pane -t "$1" "cat >>'$out'"
  keys "$1" C-l
  for ((i = 0; i < 600; i++)); do
    [ -s "$out" ] && break
    sleep 0.05
  done
  tm pipe-pane -t "$1"
  until_still "$1"
  [ -s "$out" ]
}

# A screen the scenario cannot go on without: when it does not come, that
# is a failure of the scenario, not a quiet end of it.
expect_screen() {  # session text [seconds]
  wait_for "$@" || { fail "timed out waiting for: $2"; return 1; }
}

type_line() { tm send-keys -t "$1" -l "$2" && tm send-keys -t "$1" Enter; }
keys() { local s=$1; shift; tm send-keys -t "$s" "$@"; }

# Waits for each text in turn and answers it with RETURN; stops at the first
# that does not come.
answer_each() {  # session text...
  local s=$1 text
  shift
  for text in "$@"; do
    expect_screen "$s" "$text" || return 1
    keys "$s" Enter
  done
}

# An interactive shell in the scenario's directory, in a terminal of 80 x 25
# unless another size is given, with the directory's bin/ first on the PATH.
# A shell that does not start is a failure of the scenario.
start() {  # session dir [cols rows [env...]]
  tm new-session -d -s "$1" -x "${3:-80}" -y "${4:-25}" -c "$2" \
    "env -i PATH=$2/bin:/usr/bin:/bin HOME=$2 TERM=screen LANG=C.UTF-8 ${5:-} PS1='prompt\$ ' bash --norc --noprofile -i"
  wait_for "$1" 'prompt$' 10 || { fail "the shell did not start"; return 1; }
}

# Starts eck from the shell; its exit status is printed after it ends.
run_eck() {  # session [command prefix] [redirections]
  type_line "$1" "${2:-} $ECK ${3:-}; echo \"rc=\$?\""
}

eck_pid() {  # the eck started by the session's shell
  pgrep -P "$(tm display -p -t "$1" '#{pane_pid}')" | head -1
}

# Starts eck from the shell under a parent that says how it ended, "ended
# by signal N" or "ended with status N" (a shell shows both as the same
# number), and puts eck's process id in eck.pid. eck is then not the leader
# of its process group, as when a script starts it. The signals a shell
# would give eck in their default action get it.
run_eck_watched() {  # session [redirections]
  rm -f "$(tm display -p -t "$1" '#{pane_current_path}')/eck.pid"
  type_line "$1" "python3 $work/watch.py $ECK ${2:-}"
}

watched_pid() {  # session: the eck started by run_eck_watched, once it runs
  local f i
  f="$(tm display -p -t "$1" '#{pane_current_path}')/eck.pid"
  for ((i = 0; i < 600; i++)); do
    [ -s "$f" ] && { cat "$f"; return 0; }
    sleep 0.05
  done
  return 1
}

write_watcher() {
  cat >"$work/watch.py" <<'PY'
import os, signal, sys
pid = os.fork()
if pid == 0:
    for sig in (signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(sig, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
with open("eck.pid", "w") as f:
    f.write("%d\n" % pid)
_, status = os.waitpid(pid, 0)
if os.WIFSIGNALED(status):
    print("ended by signal %d" % os.WTERMSIG(status))
else:
    print("ended with status %d" % os.WEXITSTATUS(status))
PY
}

# The key for the last key wait: the run ends with status 0.
final_key() {  # session [what is being ended]
  keys "$1" Enter
  wait_for "$1" "rc=0" || fail "${2:+$2: }eck did not end with status 0"
}

# Ends a run that waits in a choice: ESC takes the cancel line, then the
# last key wait.
escape_and_end() {  # session [what is being ended]
  escape_taken "$1"
  final_key "$@"
}

# ESC in a choice, and a wait until eck has taken it (the marker, reversed
# text and the cursor, leaves its line for the last one). A key typed before
# that could reach eck in the same read as the ESC and be taken with it for
# one key pressed with Alt.
escape_taken() {  # session
  local before i
  before=$(look "$1")
  keys "$1" Escape
  for ((i = 0; i < 300; i++)); do
    [ "$(look "$1")" != "$before" ] && { until_still "$1"; return; }
    sleep 0.1
  done
  echo "--- [$scenario] ESC did not move the marker" >&2
}

# The terminal after eck has ended: normal screen, cursor shown, keypad mode
# off, a sane line discipline, and a shell that answers.
check_terminal() {  # session dir
  [ "$(tm display -p -t "$1" '#{alternate_on}')" = 0 ] || fail "the alternate screen is still on"
  [ "$(tm display -p -t "$1" '#{cursor_flag}')" = 1 ] || fail "the cursor is still hidden"
  [ "$(tm display -p -t "$1" '#{keypad_flag}#{keypad_cursor_flag}')" = 00 ] || fail "keypad mode is still on"
  type_line "$1" "stty -a >stty.txt; echo ok-\$((40+2))"
  wait_for "$1" "ok-42" || { fail "the shell does not answer"; return; }
  local mode flag
  mode=$(tr '\n' ' ' <"$2/stty.txt")
  for flag in icanon echo isig icrnl opost onlcr; do
    grep -Eq "(^| )$flag( |$)" <<<"$mode" || fail "terminal mode lacks $flag: $mode"
  done
}

# Runs each scenario (a function that names its tmux session after itself)
# and ends the session it leaves.
run_scenarios() {  # scenario...
  local s
  for s in "$@"; do
    scenario=$s
    echo "$test_name: $s"
    "$s"
    tm kill-session -t "$s" 2>/dev/null || true
  done
  scenario=$test_name
}

harness_finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$test_name: $failures failures" >&2
    exit 1
  fi
  echo "$test_name: all scenarios passed"
}
