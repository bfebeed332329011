#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# ./dev install, as a user runs it: it builds the programs for release in a
# build of its own and installs them in the PREFIX given (relative to where
# it was started) or, for a user other than root, in ~/.local; it says
# where they went and, only when that bin directory is not along PATH, the
# line that puts it there, which a shell then takes to find the installed
# programs. The installed eck-lint checks an example, and its SARIF log
# names the README where it was installed.
set -euo pipefail
source_dir=${ECK_SOURCE_DIR:?ECK_SOURCE_DIR names the source tree}
fail() { echo "dev_install_test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
mkdir -p "$work/home" "$work/run"
# One build for every run below; only what a PREFIX changes is built again.
export ECK_INSTALL_BUILD=$work/build
base_path=/usr/local/bin:/usr/bin:/bin

# ./dev install [PREFIX], started in $work/run with HOME, SHELL and PATH as
# given; its output in $work/out.
dev_install() {  # path shell [PREFIX]
  local path=$1 shell=$2
  shift 2
  (cd "$work/run" && env HOME="$work/home" SHELL="$shell" PATH="$path" \
    "$source_dir/dev" install "$@") >"$work/out" 2>"$work/err" ||
    fail "./dev install $*: $(cat "$work/err" "$work/out")"
}

# The installed eck-lint finds the example's faults and names its README.
check_installed() {  # prefix
  local bin=$1/bin status=0 out uri
  for p in eck eck-lint eck-edit; do [ -x "$bin/$p" ] || fail "$bin/$p is not installed"; done
  cp "$source_dir/examples/sentaku.eds" "$work/data.eds"
  out=$("$bin/eck-lint" "$work/data.eds") || status=$?
  [ "$status" = 1 ] || fail "the installed eck-lint ended with $status on sentaku.eds"
  grep -q "^$work/data.eds:7: " <<<"$out" || fail "the installed eck-lint wrote: $out"
  uri=$("$bin/eck-lint" --format=sarif "$work/data.eds" | python3 -c \
    'import json, sys; print(json.load(sys.stdin)["runs"][0]["tool"]["driver"]["informationUri"])') || true
  local readme
  readme=$(python3 -c 'import sys, urllib.parse; print(urllib.parse.unquote(urllib.parse.urlparse(sys.argv[1]).path))' "$uri")
  { [ "$readme" = "$1/share/doc/eck/README.md" ] && [ -f "$readme" ]; } ||
    fail "the SARIF log names $uri, not the installed README"
}

# A relative PREFIX with a space in it, not along PATH, for a bash user:
# the line for ~/.bashrc, in quotes a shell reads back.
prefix="$work/run/my drills"
dev_install "$base_path" /bin/bash "my drills"
grep -qxF "dev: installed eck, eck-lint and eck-edit in $prefix/bin" "$work/out" ||
  fail "the output does not say where the programs went: $(cat "$work/out")"
grep -qF "is not along your PATH; to run eck by its name, add this line to ~/.bashrc" "$work/out" ||
  fail "no note on PATH: $(cat "$work/out")"
line=$(sed -n 's/^  export PATH=/export PATH=/p' "$work/out")
[ -n "$line" ] || fail "no PATH line: $(cat "$work/out")"
found=$(env -i HOME="$work/home" PATH="$base_path" bash -c "$line"'; command -v eck-lint')
[ "$found" = "$prefix/bin/eck-lint" ] || fail "after '$line', eck-lint is found as '$found'"
check_installed "$prefix"

# The same PREFIX along PATH: no note.
dev_install "$prefix/bin:$base_path" /bin/bash "$prefix"
grep -qxF "dev: installed eck, eck-lint and eck-edit in $prefix/bin" "$work/out" || fail "again: $(cat "$work/out")"
! grep -q 'PATH' "$work/out" || fail "a note on PATH, with the programs along it: $(cat "$work/out")"

# No PREFIX: ~/.local for a user other than root, the line by $HOME, for
# zsh's ~/.zshrc. Run as root, the test runs this as an ordinary user, who
# is given the build and the home directory (as root, ./dev install would
# write to /usr/local, which a test leaves alone).
as=()
if [ "$(id -u)" -eq 0 ]; then
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  if ! command -v setpriv >/dev/null || ! getent passwd nobody >/dev/null ||
      ! "${as[@]}" test -r "$source_dir/dev" -a -x "$source_dir"; then
    echo "skip: the default prefix (no ordinary user who can read the source tree)"
    echo "dev_install_test: ok"
    exit 0
  fi
  chmod 755 "$work"
  chown -R 65534:65534 "$work/build" "$work/home" "$work/run"
fi
(cd "$work/run" && "${as[@]}" env HOME="$work/home" SHELL=/usr/bin/zsh PATH="$base_path" \
  ECK_INSTALL_BUILD="$ECK_INSTALL_BUILD" "$source_dir/dev" install) >"$work/out" 2>"$work/err" ||
  fail "./dev install with no PREFIX: $(cat "$work/err" "$work/out")"
grep -qxF "dev: installed eck, eck-lint and eck-edit in $work/home/.local/bin" "$work/out" ||
  fail "not installed in ~/.local: $(cat "$work/out")"
grep -qF "add this line to ~/.zshrc" "$work/out" || fail "no line for zsh: $(cat "$work/out")"
# shellcheck disable=SC2016 # the line as printed, for the shell to expand
grep -qxF '  export PATH="$HOME/.local/bin:$PATH"' "$work/out" || fail "the PATH line: $(cat "$work/out")"
check_installed "$work/home/.local"
echo "dev_install_test: ok"
