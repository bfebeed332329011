#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A whole session of eck in a real terminal: the menu, the file chosen, both
# header prompts, the verdicts of a file with record faults, its error log,
# the closing choice, an editor that mends the file, the second check cycle
# on the mended file ending without errors, the final key, and a usable
# terminal afterwards.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# shellcheck source=harness.sh
. "$here/harness.sh"
use_built_eck
harness_begin

NO_ERRORS="Ｎｏ Ｅｒｒｏｒｓ"
BAD_CHOICES="行 選択しデータ不正です。"
BAD_ANSWER="行 解答行データ不正です。"

edit_and_check_again() {
  local s=edit_and_check_again d="$work/session" shot
  mkdir -p "$d/bin"
  cp "$examples/sentaku.eds" "$examples/eitango.eds" "$d/"
  mv "$d/eitango.eds" "$d/mended.txt"  # not a data file: the menu lists one file
  printf '0 0 mend\n' >"$d/eck.sys"
  # The editor keeps its arguments and puts a mended drill in the file's place.
  printf '#!/bin/sh\nprintf "%%s\\n" "$@" >args.txt\ncp mended.txt "$1"\nexit 0\n' >"$d/bin/mend"
  chmod +x "$d/bin/mend"
  start $s "$d" || return
  run_eck $s
  expect_screen $s "$MENU" || return
  screen $s | grep -qF "sentaku.eds     果物の英単語 3" || fail "the menu row of the data file is missing"
  keys $s Enter
  expect_screen $s "$PROMPT" || return
  screen $s | grep -qF "Ｔovik Ｄata Ｃhecker" || fail "the banner is missing at the first prompt"
  screen $s | grep -qF "第２行 ﾃﾞｰﾀ情報   果物の英単語 3" || fail "line 2 is not shown beside its label"
  keys $s Enter
  expect_screen $s "$SECOND_PASS" || return
  keys $s Enter
  expect_screen $s "$CLOSING" || return
  shot=$(screen $s)
  for row in "7    $BAD_CHOICES" "12  $BAD_CHOICES" "17   $BAD_CHOICES" "18   $BAD_ANSWER" \
      "20   行までチェックしました" "エディターを起動" "システム の 終了"; do
    grep -qF -- "$row" <<<"$shot" || fail "the closing screen lacks: $row"
  done
  [ "$(iconv -f CP932 -t UTF-8 "$d/sentaku.log" | tr -d '\r')" = "7 行　選択しに正解がありません
12 行　文字数が多すぎる選択しがある  max 20
17 行　選択しに正解がありません
18 行  @の後に語がありません" ] || fail "the error log is not as expected: $(iconv -f CP932 -t UTF-8 "$d/sentaku.log")"
  keys $s Enter  # start the editor
  # The second cycle checks the mended file from a cleared screen.
  expect_screen $s "$PROMPT" || return
  screen $s | grep -qF "英単語ドリル 6" || fail "the second cycle does not show the mended file's line 2"
  screen $s | grep -qF "$BAD_CHOICES" && fail "the first cycle's verdicts stayed on the screen"
  [ "$(cat "$d/args.txt")" = "sentaku.eds
sentaku.log" ] || fail "the editor got: $(cat "$d/args.txt")"
  keys $s Enter
  expect_screen $s "$SECOND_PASS" || return
  keys $s Enter
  expect_screen $s "$NO_ERRORS" || return
  screen $s | grep -qF "$CLOSING" && fail "the closing choice is shown after a check without errors"
  keys $s Enter  # the final key
  wait_for $s "rc=0" || fail "eck did not end with status 0"
  check_terminal $s "$d"
}

run_scenarios edit_and_check_again
harness_finish
