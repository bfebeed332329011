#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package ./dev package made in BUILD_DIR: lintian finds no
# error and no warning; unpacked with dpkg -x, its programs are stripped
# and check the examples it carries, its manual pages read without a
# warning, its documentation is where Debian's policy puts it, its bash
# completion completes --format=; a second package made from the same
# build has the same bytes, and so has the package of another build of the
# same sources (AGAIN_DIR).
set -euo pipefail
build=${1:?usage: package_test.sh BUILD_DIR [AGAIN_DIR]}
again=${2:-}
# The time the package's entries carry, which ./dev sets from the commit.
: "${SOURCE_DATE_EPOCH:?SOURCE_DATE_EPOCH is not set (./dev sets it)}"
export SOURCE_DATE_EPOCH
fail() { echo "package_test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

deb=$(ls "$build"/eck_*_*.deb)
[ "$(wc -w <<<"$deb")" = 1 ] || fail "not one package in $build: $deb"
case ${deb##*/} in
  eck_[0-9]*.[0-9]*_"$(dpkg --print-architecture)".deb) ;;
  *) fail "the package is named ${deb##*/}" ;;
esac

lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"
! grep -E '^[EW]: ' "$work/lintian" || fail "lintian reports errors or warnings"

# Its dependencies are computed, not written by hand.
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libc6 (>= ' <<<"$depends" || fail "Depends: $depends"

root=$work/root
dpkg -x "$deb" "$root"
bin=$root/usr/bin doc=$root/usr/share/doc/eck
for p in eck eck-lint eck-edit; do
  [ -x "$bin/$p" ] || fail "no $p"
  ! readelf -S "$bin/$p" | grep -q '\.symtab' || fail "$p is not stripped"
  out=$("$bin/$p" --version)
  [ "$(head -1 <<<"$out")" = "$p $(dpkg-deb -f "$deb" Version)" ] || fail "$p --version: $out"
  grep -q '^License: MIT' <<<"$out" || fail "$p --version names no licence"
  page=$root/usr/share/man/man1/$p.1.gz
  [ -f "$page" ] || fail "no compressed manual page $p.1.gz"
  text=$(MANPAGER=cat MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err") || fail "man -l $p.1.gz"
  [ ! -s "$work/man.err" ] || fail "man -l $p.1.gz: $(cat "$work/man.err")"
  grep -Eq "^ *$p +- " <<<"$text" || fail "$p.1.gz does not name $p"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$doc/copyright" ||
  fail "the copyright file is not in the machine-readable format"
grep -q '^License: Expat$' "$doc/copyright" || fail "the copyright file names no licence"
grep -q '^ Permission is hereby granted' "$doc/copyright" || fail "the copyright file lacks the licence's text"
zcat "$doc/changelog.gz" | head -1 | grep -q "^eck ($(dpkg-deb -f "$deb" Version))" || fail "changelog.gz"
[ -f "$doc/README.md" ] || fail "no README.md"
# ./dev package builds without the page (-DECK_WEB=OFF), which the build
# must follow.
[ ! -e "$root/usr/share/eck/eck.html" ] || fail "the package holds eck.html: -DECK_WEB=OFF was not followed"

# The programs of the package check the examples it carries.
cp -r "$doc/examples" "$work/examples"
status=0
"$bin/eck-lint" --no-log --format=json "$work/examples" >"$work/report.json" 2>"$work/lint.err" || status=$?
[ "$status" = 1 ] || fail "eck-lint on the examples ended with $status: $(cat "$work/lint.err")"
python3 - "$work/report.json" <<'PY' || fail "eck-lint's report on the examples"
import json, sys
files = json.load(open(sys.argv[1]))["files"]
assert len(files) >= 10 and any(f["errors"] for f in files) and any(not f["errors"] for f in files), files
PY

# bash completes --format= with the formats and the options with the help's.
complete_words() {  # WORD...: what the completion offers for the last word
  PATH=$bin:$PATH bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
    _eck_complete eck-lint; printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/eck-lint" "$@"
}
[ "$(complete_words eck-lint --format=)" = "$(printf -- '--format=%s\n' text json gcc github sarif)" ] ||
  fail "bash completes --format= with: $(complete_words eck-lint --format=)"
[ "$(complete_words eck-lint --format = s)" = sarif ] || fail "bash completes --format = s with: $(complete_words eck-lint --format = s)"
[ "$(complete_words eck-lint --enc)" = "--encoding=" ] || fail "bash completes --enc with: $(complete_words eck-lint --enc)"
[ "$(complete_words eck-lint --input-encoding a)" = auto ] ||
  fail "bash completes --input-encoding a with: $(complete_words eck-lint --input-encoding a)"
for p in eck eck-edit; do
  [ -f "$root/usr/share/bash-completion/completions/$p" ] || fail "no bash completion for $p"
done
zsh_file=$root/usr/share/zsh/vendor-completions/_eck
[ -f "$zsh_file" ] || fail "no zsh completion"
if command -v zsh >/dev/null; then zsh -n "$zsh_file" || fail "the zsh completion does not parse"; fi

# The same build packed again: the same bytes.
(cd "$build" && cpack -B "$work/again" >/dev/null)
cmp -s "$deb" "$work/again/${deb##*/}" || fail "a second package of the same build differs"
if [ -n "$again" ]; then
  cmp -s "$deb" "$again/${deb##*/}" || fail "the package of the build in $again differs"
fi
echo "package_test: ok"
