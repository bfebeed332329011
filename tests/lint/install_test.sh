#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cmake --install into an empty prefix yields the three programs, working,
# their manual pages, which man -l shows without a warning, the README, the
# licence and the examples, the shell completions, and eck.html where the
# build makes it.
set -euo pipefail
build=${1:?usage: install_test.sh BUILD_DIR}
# shellcheck source=../e2e/harness.sh
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/harness.sh"
harness_begin
fail() { echo "install_test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
bin=$prefix/bin
man1=$prefix/share/man/man1
for f in "$bin/eck" "$bin/eck-lint" "$bin/eck-edit" "$man1/eck.1" "$man1/eck-lint.1" "$man1/eck-edit.1"; do
  [ -f "$f" ] || fail "not installed: ${f#"$prefix"/}"
done
doc=$prefix/share/doc/eck
for f in README.md LICENSE examples/eck.sys examples/sentaku.eds share/bash-completion/completions/eck-lint \
  share/bash-completion/completions/eck share/bash-completion/completions/eck-edit share/zsh/site-functions/_eck; do
  case $f in share/*) path=$prefix/$f ;; *) path=$doc/$f ;; esac
  [ -f "$path" ] || fail "not installed: ${path#"$prefix"/}"
done
cmp -s "$doc/LICENSE" "$(dirname "${BASH_SOURCE[0]}")/../../LICENSE" || fail "share/doc/eck/LICENSE is not the licence"
# The completion, loaded by bash, completes the values of --format.
words=$(bash -c '. "$1"; COMP_WORDS=(eck-lint --format=j); COMP_CWORD=1; _eck_complete eck-lint; echo "${COMPREPLY[*]}"' \
  _ "$prefix/share/bash-completion/completions/eck-lint")
[ "$words" = "--format=json" ] || fail "bash completes --format=j with: $words"

# eck.html, in a build configured to make it.
if [ -f "$build/web/eck.html" ]; then
  cmp -s "$build/web/eck.html" "$prefix/share/eck/eck.html" || fail "not installed: share/eck/eck.html"
fi

export LC_ALL=C.UTF-8

# eck-lint: the version, and a data file whose question line is empty.
[ "$("$bin/eck-lint" --version | head -1)" = "eck-lint $ECK_VERSION" ] || fail "eck-lint --version"
mkdir "$work/data"
printf 'drill\r\ntitle 1\r\n1\r\nunit\r\n0 0\r\n\r\napple orange\r\n@apple\r\nabout\r\n' >"$work/data/f.eds"
status=0
out=$("$bin/eck-lint" "$work/data") || status=$?
[ "$status" = 1 ] || fail "eck-lint exit status $status, expected 1"
grep -q "^$work/data/f.eds:6: 行　設問行が空行です\$" <<<"$out" || fail "eck-lint output: $out"
[ -f "$work/data/f.log" ] || fail "eck-lint wrote no log"

# eck-edit: the version, and a change made by an editor written back in
# Shift-JIS.
[ "$("$bin/eck-edit" --version | head -1)" = "eck-edit $ECK_VERSION" ] || fail "eck-edit --version"
EDITOR="sed -i s/unit/単元/" "$bin/eck-edit" "$work/data/f.eds" || fail "eck-edit did not write the change"
[ "$(sed -n 4p "$work/data/f.eds")" = "$(printf '単元\r' | iconv -f UTF-8 -t CP932)" ] || fail "eck-edit wrote: $(sed -n 4p "$work/data/f.eds" | xxd)"

# eck: in a terminal, the menu of the data files; ESC leaves it, one more
# key ends the run with status 0.
tm new-session -d -s eck -x 80 -y 25 \
  "cd '$work/data' && TERM=xterm-256color '$bin/eck'; echo \$? >'$work/eck.status'"
wait_for eck "$MENU" || fail "eck showed no menu"
keys eck Escape
sleep 0.5
keys eck Enter
for _ in $(seq 100); do [ -f "$work/eck.status" ] && break; sleep 0.1; done
[ "$(cat "$work/eck.status" 2>/dev/null)" = 0 ] || fail "eck did not end with status 0"

# The manual pages.
for page in eck eck-lint eck-edit; do
  text=$(MANPAGER=cat MANWIDTH=80 man --warnings -l "$man1/$page.1" 2>"$work/man.err") || fail "man -l $page.1"
  [ ! -s "$work/man.err" ] || fail "man -l $page.1: $(cat "$work/man.err")"
  grep -q "^NAME" <<<"$text" || fail "$page.1 has no NAME section"
  grep -Eq "^ *$page +- " <<<"$text" || fail "$page.1 does not name $page"
done
grep -qF "$MENU" <<<"$(MANPAGER=cat man -l "$man1/eck.1")" || fail "eck.1 lost its Japanese"
echo "install_test: ok"
