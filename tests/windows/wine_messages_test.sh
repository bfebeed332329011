#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows programs' own messages under Wine: Japanese where LANG (or
# LC_ALL, LC_MESSAGES, LANGUAGE) names Japanese, from the catalog the
# programs hold; English in the C locale and where another language is
# named. The findings are the same in both.
#
# ECK_EXE, ECK_LINT_EXE and ECK_EDIT_EXE are the programs, ECK_WINE_RUN the
# script that runs a Windows program here, ECK_WINEPREFIX the build's Wine
# prefix, ECK_SOURCE_DIR the source tree.
set -uo pipefail
: "${ECK_EXE:?}" "${ECK_LINT_EXE:?}" "${ECK_EDIT_EXE:?}" "${ECK_WINE_RUN:?}" "${ECK_WINEPREFIX:?}" "${ECK_SOURCE_DIR:?}"
export WINEPREFIX=$ECK_WINEPREFIX
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case_name]: $*" >&2; failures=$((failures + 1)); }

# run SETTINGS PROGRAM ARGS...: the program's standard output and error in
# out and err, its status in status; SETTINGS is a list of NAME=VALUE.
run() {
  local settings=$1
  shift
  # shellcheck disable=SC2086
  (cd "$work" && env -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES $settings "$ECK_WINE_RUN" "$@" \
    >"$work/out" 2>"$work/err" </dev/null)
  status=$?
  out=$(tr -d '\r' <"$work/out")
  # wine-run is a bash script, which warns of a locale this machine lacks.
  err=$(tr -d '\r' <"$work/err" | grep -v '^bash: warning: setlocale: ')
}

expect_start() {  # what text want
  case "$2" in "$3"*) ;; *) fail "$1 begins '${2:0:80}', not '$3'" ;; esac
}
expect_has() {  # what text want
  case "$2" in *"$3"*) ;; *) fail "$1 lacks '$3': $2" ;; esac
}

cp "$ECK_SOURCE_DIR/examples/kazu.eds" "$work/"
mkdir "$work/empty"

for case in "LANG=ja_JP.UTF-8:ja" "LC_ALL=ja_JP.UTF-8 LANG=C:ja" "LANG=C.UTF-8 LANGUAGE=ja:ja" \
  "LANG=C:en" "LC_ALL=C LANGUAGE=ja:en" "LANG=en_US.UTF-8:en" "LANG=ja_JP.UTF-8 LANGUAGE=en:en"; do
  settings=${case%:*}
  language=${case##*:}
  case_name="$settings"

  run "$settings" "$ECK_LINT_EXE" --help
  [ "$status" = 0 ] || fail "eck-lint.exe --help ended with $status: $err"
  if [ "$language" = ja ]; then
    expect_start "eck-lint.exe --help" "$out" "使い方: eck-lint [オプション]... [パス]..."
  else
    expect_start "eck-lint.exe --help" "$out" "Usage: eck-lint [OPTION]... [PATH]..."
  fi

  run "$settings" "$ECK_LINT_EXE" --no-log kazu.eds empty
  [ "$status" = 2 ] || fail "eck-lint.exe on a file and an empty directory ended with $status: $err"
  if [ "$language" = ja ]; then
    expect_has "eck-lint.exe's notice" "$err" "eck-lint: empty: ここにはデータファイル (*.eds) がありません"
    expect_has "eck-lint.exe's summary" "$err" "eck-lint: 1 個のファイルをチェック、うちエラーのあるもの 1 個、"
  else
    expect_has "eck-lint.exe's notice" "$err" "eck-lint: empty: no data file (*.eds) here"
    expect_has "eck-lint.exe's summary" "$err" "eck-lint: 1 file checked, 1 with errors, "
  fi
  expect_has "eck-lint.exe's finding" "$out" "kazu.eds:"
  [ "$language" = ja ] && ja_findings=$out || en_findings=$out

  run "$settings" "$ECK_EDIT_EXE" --convert only-one.txt
  [ "$status" = 2 ] || fail "eck-edit.exe --convert with one name ended with $status: $err"
  if [ "$language" = ja ]; then
    expect_start "eck-edit.exe's usage error" "$err" "eck-edit: --convert には名前を二つ付けます"
  else
    expect_start "eck-edit.exe's usage error" "$err" "eck-edit: --convert takes two names"
  fi

  run "$settings" "$ECK_EXE" --help
  if [ "$language" = ja ]; then
    expect_start "eck.exe --help" "$out" "使い方: eck [ファイル]"
  else
    expect_start "eck.exe --help" "$out" "Usage: eck [FILE]"
  fi
done
case_name=findings
[ "$ja_findings" = "$en_findings" ] || fail "the findings differ between the languages"

if [ "$failures" -ne 0 ]; then
  echo "wine_messages_test: $failures failures" >&2
  exit 1
fi
echo "wine_messages_test: every case passed"
