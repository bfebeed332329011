#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The error log against links, limits and odd files, with the real eck in a
# real terminal: a log name that is a link to a data file (or the other way
# round) never leads the log into the data file; a file-size limit or a full
# disk leaves the old log whole, and the run goes on and says why; a data
# file replaced by a named pipe between two passes is said to be no
# ordinary file. Every data file keeps its sha256.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=harness.sh
. "$here/harness.sh"
use_built_eck
harness_begin

sums() { (cd "$1" && sha256sum "${@:2}"); }

# No file is left behind but those named.
only_files() {  # dir name...
  local left
  left=$(cd "$1" && ls -A | grep -vxF -e bin -e err.txt -e stty.txt -e eck.sys "${@/#/-e}")
  [ -z "$left" ] || fail "files left behind: $left"
}

# One check cycle with errors, the log written, the run ended at the
# closing choice. Standard error goes to err.txt, or with "-" to the
# terminal, where the messages held while the screen was up come after it.
one_cycle() {  # session dir [command prefix] [-]
  start "$1" "$2" || return 1
  run_eck "$1" "${3:-}" "$([ "${4:-}" = - ] || echo "2>err.txt")"
  answer_each "$1" "$MENU" "$PROMPT" || return 1
  expect_screen "$1" "$CLOSING" || return 1
  escape_and_end "$1"
}

# The three ways a log name and a data file meet: the log name a hard link
# to the data file, the data file a symbolic link to the log name, and the
# log name a hard link to another data file (y.eds, listed after x.eds so
# that the menu's first choice is x.eds). The first two are the same
# file and no log is written; in the third the log name gets a file of its
# own and the other data file keeps its bytes.
links() {
  local layout d s before
  for layout in hard symbolic other; do
    s=links_$layout
    d=$(new_dir "links-$layout")
    printf '0 0 true\n' >"$d/eck.sys"
    case $layout in
      hard) long_comment_file "$d/x.eds"; ln "$d/x.eds" "$d/x.log" ;;
      symbolic) long_comment_file "$d/x.log"; ln -s x.log "$d/x.eds" ;;
      other) long_comment_file "$d/x.eds"; cp "$examples/sentaku.eds" "$d/y.eds"; ln "$d/y.eds" "$d/x.log" ;;
    esac
    before=$(sums "$d" x.eds x.log)
    [ $layout = other ] && before=$(sums "$d" x.eds y.eds)
    one_cycle $s "$d" || continue
    check_terminal $s "$d"
    if [ $layout = other ]; then
      [ "$(sums "$d" x.eds y.eds)" = "$before" ] || fail "$layout: a data file changed"
      [ "$(stat -c %i "$d/x.log")" != "$(stat -c %i "$d/y.eds")" ] || fail "$layout: the log is still the other data file"
      [ "$(stat -c %s "$d/x.log")" = 33 ] || fail "$layout: the log is not the cycle's"
      [ -s "$d/err.txt" ] && fail "$layout: unexpected messages: $(cat "$d/err.txt")"
    else
      [ "$(sums "$d" x.eds x.log)" = "$before" ] || fail "$layout: the data file changed"
      grep -qF "Cannot open ErrorRecord." "$d/err.txt" || fail "$layout: the refusal was not reported"
      grep -qF "its name is the data file's own" "$d/err.txt" || fail "$layout: no reason for the refusal"
    fi
    only_files "$d" x.eds x.log y.eds
    tm kill-session -t $s
  done
}

# A file-size limit smaller than the new log: the write fails instead of
# ending eck, the old log stays as it was, and the limit is named. (The
# limit holds for standard error too, so the messages are read on the
# terminal.)
file_size_limit() {
  command -v prlimit >/dev/null || { echo "skip: file_size_limit (no prlimit)"; return; }
  local d s=file_size_limit
  d=$(new_dir size-limit)
  long_comment_file "$d/a.eds"
  printf 'old\r\n' >"$d/a.log"
  local before
  before=$(sums "$d" a.eds a.log)
  one_cycle $s "$d" "prlimit --fsize=10" - || return
  [ "$(sums "$d" a.eds a.log)" = "$before" ] || fail "the data file or the old log changed"
  screen $s | grep -qF "Cannot open ErrorRecord." || fail "the failed log was not reported"
  screen $s | grep -qF "a.log: File too large" || fail "the reason was not given"
  only_files "$d" a.eds a.log
  check_terminal $s "$d"
}

# A full disk: a small file system of its own, filled up. The old log stays
# whole and the message says the disk is full. (Nothing more can be written
# there, standard error included, so the messages are read on the terminal.)
full_disk() {
  local d s=full_disk
  d=$(new_dir full-disk)
  if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=64k tmpfs "$d" 2>/dev/null; then
    echo "skip: full_disk (no small file system can be mounted)"
    return
  fi
  mkdir "$d/bin"
  long_comment_file "$d/a.eds"
  printf 'old\r\n' >"$d/a.log"
  dd if=/dev/zero of="$d/filler" bs=1k count=1024 2>/dev/null
  local before
  before=$(sums "$d" a.eds a.log)
  one_cycle $s "$d" "" -
  [ "$(sums "$d" a.eds a.log)" = "$before" ] || fail "the data file or the old log changed"
  screen $s | grep -qF "a.log: No space left on device" || fail "the full disk was not named"
  only_files "$d" a.eds a.log filler
  rm "$d/filler"
  check_terminal $s "$d"
  tm kill-session -t $s
  umount "$d" 2>/dev/null || umount -l "$d"
}

# A directory that takes no new file while the old log there may be
# written (an ordinary user; the superuser is bound by no permission): the
# old log is written over in place, so the log is the cycle's and not a
# stale one. An old log that is a hard link to a data file is never
# written through: the log is reported as not written and the data file
# keeps its bytes.
closed_directory() {
  command -v setpriv >/dev/null && getent passwd nobody >/dev/null || { echo "skip: closed_directory (no setpriv)"; return; }
  local layout d s as="setpriv --reuid=65534 --regid=65534 --clear-groups"
  for layout in single linked; do
    s=closed_$layout
    d=$(new_dir "closed-$layout")
    long_comment_file "$d/a.eds"
    if [ $layout = single ]; then
      printf 'old\r\n' >"$d/a.log"
    else
      cp "$examples/sentaku.eds" "$d/z.eds"
      ln "$d/z.eds" "$d/a.log"
    fi
    local before
    before=$(sums "$d" a.eds z.eds 2>/dev/null)
    chown -R 65534:65534 "$d"
    chmod 555 "$d"
    one_cycle $s "$d" "$as" - || { chmod 755 "$d"; continue; }
    if [ $layout = single ]; then
      [ "$(stat -c %s "$d/a.log")" = 33 ] || fail "$layout: the old log was not replaced by the cycle's"
      screen $s | grep -qF "Cannot open ErrorRecord." && fail "$layout: the log was reported as not written"
    else
      screen $s | grep -qF "a.log: Permission denied" || fail "$layout: the refusal was not reported"
    fi
    [ "$(sums "$d" a.eds z.eds 2>/dev/null)" = "$before" ] || fail "$layout: a data file changed"
    only_files "$d" a.eds a.log z.eds
    chmod 755 "$d"
    check_terminal $s "$d"
    tm kill-session -t $s
  done
}

# A data file too large to be held in memory, which each pass opens afresh,
# replaced by a named pipe at the first prompt: the check ends
# with the closing choice, and the message names what is in the way.
pipe_between_passes() {
  local d s=pipe_between_passes
  d=$(new_dir pipe)
  short_file "$d/a.eds"
  past_memory_bound "$d/a.eds"
  start $s "$d" || return
  run_eck $s "" "2>err.txt"
  answer_each $s "$MENU" || return
  expect_screen $s "$PROMPT" || return
  rm "$d/a.eds"
  mkfifo "$d/a.eds"
  keys $s Enter
  expect_screen $s "$CLOSING" || return
  escape_and_end $s
  grep -qF "a.eds: not an ordinary file" "$d/err.txt" || fail "no reason given: $(cat "$d/err.txt")"
  check_terminal $s "$d"
}

run_scenarios links file_size_limit full_disk closed_directory pipe_between_passes
harness_finish
