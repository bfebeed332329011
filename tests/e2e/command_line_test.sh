#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck's command line: a data file named on it is checked at once with the
# same cycles, log, editor and end as after the menu; the notices after a
# run in a directory with more data files than the menu shows, or none; the
# start-up messages for a locale that is not installed and a window that is
# too small; --help, --version and the usage errors, without a screen.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=harness.sh
. "$here/harness.sh"
use_built_eck
: "${ECK_VERSION:?ECK_VERSION names the version built}"
harness_begin

NO_ERRORS="Ｎｏ Ｅｒｒｏｒｓ"

named_file() {
  local s=named_file d="$work/named"
  mkdir -p "$d/drills" "$d/bin"
  cp "$examples/sentaku.eds" "$d/drills/果物.eds"
  cp "$examples/sentaku.eds" "$d/drills/other.eds"  # the menu would list two
  cp "$examples/eitango.eds" "$d/mended.txt"
  printf '0 0 mend\n' >"$d/drills/eck.sys"
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"$HOME/args.txt"\ncp "$HOME/mended.txt" "$1"\n' >"$d/bin/mend"
  chmod +x "$d/bin/mend"
  start $s "$d" || return
  run_eck $s "" "drills/果物.eds"
  expect_screen $s "$PROMPT" || return
  screen $s | grep -qF "果物の英単語 3" || fail "the named file's line 2 is not shown"
  keys $s Enter
  answer_each $s "$SECOND_PASS" || return
  expect_screen $s "$CLOSING" || return
  screen $s | grep -qF "選択しデータ不正です" || fail "the findings are not shown"
  [ -f "$d/drills/果物.log" ] || fail "no log beside the data file"
  keys $s Enter  # the editor
  answer_each $s "$PROMPT" "$SECOND_PASS" || return
  expect_screen $s "$NO_ERRORS" || return
  [ "$(cat "$d/args.txt")" = "果物.eds
果物.log" ] || fail "the editor got: $(cat "$d/args.txt")"
  final_key $s
  check_terminal $s "$d"
}

# Seventeen data files: the menu shows fifteen; after the run the standard
# error stream says how many there were.
more_than_fifteen() {
  local s=more_than_fifteen d="$work/many" i
  mkdir -p "$d"
  for i in $(seq -w 1 17); do cp "$examples/eitango.eds" "$d/drill$i.eds"; done
  start $s "$d" || return
  run_eck $s "" "2>err.txt"
  expect_screen $s "$MENU" || return
  screen $s | grep -qF "drill15.eds" || fail "the fifteenth file is not listed"
  screen $s | grep -qF "drill16.eds" && fail "a sixteenth file is listed"
  escape_and_end $s
  grep -qF "this directory holds 17 data files; the menu lists the first 15. 'eck FILE' checks any of them." \
    "$d/err.txt" || fail "the notice is: $(cat "$d/err.txt")"
}

no_data_file() {
  local s=no_data_file d="$work/empty"
  mkdir -p "$d"
  start $s "$d" || return
  run_eck $s "" "2>err.txt"
  expect_screen $s "┌" || return  # the empty frame, waiting for the last key
  final_key $s "the empty menu"
  grep -qF "no data file (*.eds) was found in $d" "$d/err.txt" || fail "the notice is: $(cat "$d/err.txt")"
  check_terminal $s "$d"
}

locale_not_installed() {
  local s=locale_not_installed d="$work/locale"
  mkdir -p "$d"
  start $s "$d" || return
  run_eck $s "LANG=xx_YY.UTF-8"
  expect_screen $s "rc=1" || return
  local shot
  shot=$(screen $s | tr -d '\n')
  grep -qF "the locale 'xx_YY.UTF-8' that LANG asks for is not installed" <<<"$shot" || fail "the message is: $shot"
  grep -qF "'locale -a' lists the installed ones" <<<"$shot" || fail "the message does not say how to list them"
}

# The notice says how to end the run while the window is too small, and
# Ctrl-C does end it: in the menu, and at a key prompt, where Ctrl-C is
# otherwise a key like any other.
too_small() {
  local s d="$work/small" where
  mkdir -p "$d"
  cp "$examples/eitango.eds" "$d/"
  for where in menu prompt; do
    s=too_small_$where
    start $s "$d" 80 25 || return
    run_eck $s
    expect_screen $s "$MENU" || return
    if [ $where = prompt ]; then
      keys $s Enter
      expect_screen $s "$PROMPT" || return
    fi
    tm resize-window -t $s -x 70 -y 20
    expect_screen $s "eck goes on once the window is at least 80 x 24." || return
    screen $s | grep -qF "Ctrl-C ends it meanwhile." || fail "the notice does not say how to end"
    keys $s C-c
    expect_screen $s "rc=130" || return
    check_terminal $s "$d"
    tm kill-session -t $s
  done
}

# Without a terminal: nothing of the screen is needed.
no_screen() {
  local out status
  out=$("$ECK" --help) || fail "--help ended with $?"
  for text in "Usage: eck [FILE]" "0 0 eck-edit" "RETURN" "ESC" "eck.sys" "eck(1)"; do
    grep -qF -- "$text" <<<"$out" || fail "--help lacks: $text"
  done
  out=$("$ECK" --version)
  [ "$(head -1 <<<"$out")" = "eck $ECK_VERSION" ] || fail "--version says: $out"
  grep -qx "License: MIT <https://opensource.org/licenses/MIT>" <<<"$out" || fail "--version names no licence: $out"
  for args in "missing.eds" "$work" "a.eds b.eds" "--bogus"; do
    # shellcheck disable=SC2086
    out=$("$ECK" $args 2>&1 </dev/null)
    status=$?
    [ "$status" = 2 ] || fail "eck $args ended with $status: $out"
    grep -q "^eck: " <<<"$out" || fail "eck $args says: $out"
  done
  # An option is named as it was typed, also inside a group of letters.
  for args in "-x.eds:-x" "--bogus:--bogus"; do
    out=$("$ECK" "${args%%:*}" 2>&1 </dev/null)
    grep -qF "unknown option '${args#*:}'" <<<"$out" || fail "eck ${args%%:*} says: $out"
  done
}

run_scenarios named_file more_than_fifteen no_data_file locale_not_installed too_small no_screen
harness_finish
