#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# eck-edit.exe under Wine with stand-in editors: a data file mended through
# its UTF-8 copy comes back in Shift-JIS with the bytes of every line left
# alone kept (a character with two code page 932 forms, a byte that begins
# no character, CR LF ends, the 0x1A tail); an editor that changes nothing
# leaves the file byte for byte and gets the copies as separate arguments
# after its setting's own words; an editor that fails writes nothing; a
# character Shift-JIS lacks writes nothing and asks again, as often as the
# user says so. A read-only data file leaves no copies behind; a batch file
# editor is refused with a message that says what to name. Notepad, the
# editor when none is set, gets the data file alone.
#
# ECK_EDIT_EXE is eck-edit.exe, ECK_MEND the stand-in that puts good.txt over
# the file it is given, ECK_ARGV_DUMP_EXE the stand-in that writes down its
# arguments, ECK_WINE_RUN the script that runs a Windows program here and
# ECK_WINEPREFIX the build's Wine prefix.
set -uo pipefail
: "${ECK_EDIT_EXE:?}" "${ECK_MEND:?}" "${ECK_ARGV_DUMP_EXE:?}" "${ECK_WINE_RUN:?}" "${ECK_WINEPREFIX:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL [$case_name]: $*" >&2; failures=$((failures + 1)); }
# A Unix path as Wine's Windows programs name it.
win() { printf 'Z:%s' "${1//\//\\}"; }

# The data file (code page 932, CR LF): a line with 0xED 0x40, whose
# character code page 932 writes as 0xFA 0x5C; a line holding 0x80, which
# begins no character; the line to mend; an end mark with bytes after it.
data_name='ドリル 1.eds'
python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
lines = ["ドリル".encode("cp932"), b"\xed\x40 x", b"a\x80b", "まちがい".encode("cp932"), b"end"]
open(w + "/original", "wb").write(b"\r\n".join(lines) + b"\r\n\x1a junk")
mended = list(lines)
mended[3] = "せいかい".encode("cp932")
open(w + "/expected", "wb").write(b"\r\n".join(mended) + b"\r\n\x1a junk")
copy = ["ドリル", "纊 x", "a\ufffdb", "せいかい", "end"]
open(w + "/good.txt", "wb").write("\r\n".join(copy).encode() + b"\r\n")
copy[3] = "せいかい\U0001F600"
open(w + "/emoji.txt", "wb").write("\r\n".join(copy).encode() + b"\r\n")
open(w + "/log", "wb").write("4行目: まちがい\r\n".encode("cp932"))
PY

# Runs eck-edit.exe in a fresh directory holding the data file, its log and
# the stand-in editors; its standard input is answers.
fresh() {  # case
  case_name=$1
  dir="$work/$1"
  mkdir -p "$dir/my tools"
  cp "$work/original" "$dir/$data_name"
  cp "$work/log" "$dir/x.log"
  cp "$ECK_MEND" "$dir/mend.exe"
  cp "$ECK_ARGV_DUMP_EXE" "$dir/my tools/argv_dump.exe"
}
edit() {  # answers editor-setting
  (cd "$dir" && printf "$1" | env -u VISUAL EDITOR="$2" WINEPREFIX="$ECK_WINEPREFIX" \
    "$ECK_WINE_RUN" "${exe:-$ECK_EDIT_EXE}" "$data_name" x.log >"$dir/out" 2>"$dir/err")
}
leftover_copies() {
  find "$ECK_WINEPREFIX/drive_c/users" -maxdepth 6 -type d -name 'eck-edit.*' 2>/dev/null
}
leftover_copies | xargs -r rm -rf

fresh mended
cp "$work/good.txt" "$dir/good.txt"
edit '' '.\mend.exe'
rc=$?
[ "$rc" -eq 0 ] || fail "status $rc: $(cat "$dir/err")"
cmp "$dir/$data_name" "$work/expected" || {
  fail "the data file is not the mended original"
  od -c "$dir/$data_name" | head -20 >&2
}
cmp -s "$dir/x.log" "$work/log" || fail "the log was changed"
[ -z "$(leftover_copies)" ] || fail "the working copies were left: $(leftover_copies)"

fresh unchanged
touch -d '2001-01-01 00:00' "$dir/$data_name"
before=$(stat -c '%i %Y' "$dir/$data_name")
export ECK_ARGV_DUMP
ECK_ARGV_DUMP=$(win "$dir/args")
edit '' "\"$(win "$dir/my tools/argv_dump.exe")\" --wait -n"
rc=$?
[ "$rc" -eq 0 ] || fail "status $rc: $(cat "$dir/err")"
cmp -s "$dir/$data_name" "$work/original" || fail "the data file was changed"
[ "$(stat -c '%i %Y' "$dir/$data_name")" = "$before" ] || fail "the data file was written again"
mapfile -t args <"$dir/args"
[ "${#args[@]}" -eq 4 ] && [ "${args[0]}" = --wait ] && [ "${args[1]}" = -n ] &&
  [[ "${args[2]}" == *'\eck-edit.'*"\\$data_name" ]] && [[ "${args[3]}" == *'\eck-edit.'*'\x.log' ]] &&
  [ "$(dirname "${args[2]//\\//}")" = "$(dirname "${args[3]//\\//}")" ] ||
  fail "the editor got: $(printf '[%s] ' "${args[@]}")"

fresh failing
ECK_ARGV_DUMP=$(win "$dir/args") ECK_ARGV_STATUS=3 edit '' "\"$(win "$dir/my tools/argv_dump.exe")\""
rc=$?
[ "$rc" -eq 1 ] || fail "status $rc for an editor that failed"
grep -q 'status 3' "$dir/err" || fail "the failure was not said: $(cat "$dir/err")"
cmp -s "$dir/$data_name" "$work/original" || fail "the data file was changed"

# A read-only data file gets a read-only copy; the copies go at the end all
# the same (Windows deletes no read-only file), and the file is left alone.
fresh read_only
chmod a-w "$dir/$data_name"
ECK_ARGV_DUMP=$(win "$dir/args") edit '' "\"$(win "$dir/my tools/argv_dump.exe")\""
rc=$?
[ "$rc" -eq 0 ] || fail "status $rc: $(cat "$dir/err")"
[ -s "$dir/args" ] || fail "the editor was not started"
cmp -s "$dir/$data_name" "$work/original" || fail "the data file was changed"
[ -z "$(leftover_copies)" ] || fail "the working copies were left: $(leftover_copies)"
leftover_copies | xargs -r rm -rf
chmod u+w "$dir/$data_name"

# A bare editor name is looked for along PATH and then beside eck-edit.exe,
# as when the zip is unzipped into a folder of its own, never in the
# current directory: there a program of that name would mend the file.
fresh beside
mkdir -p "$dir/prog"
cp "$ECK_EDIT_EXE" "$dir/prog/eck-edit.exe"
cp "$ECK_ARGV_DUMP_EXE" "$dir/prog/argv_dump.exe"
cp "$ECK_MEND" "$dir/argv_dump.exe"
cp "$work/good.txt" "$dir/good.txt"
ECK_ARGV_DUMP=$(win "$dir/args") exe="$dir/prog/eck-edit.exe" edit '' argv_dump
rc=$?
[ "$rc" -eq 0 ] || fail "status $rc: $(cat "$dir/err")"
[ -s "$dir/args" ] || fail "the editor beside eck-edit.exe was not started"
cmp -s "$dir/$data_name" "$work/original" || fail "the program in the current directory was started"

# A setting that finds only a batch file (VS Code's bin\code.cmd) is
# refused, naming the file found and the program to name instead.
fresh batch
mkdir -p "$dir/vsc/bin"
cp "$ECK_EDIT_EXE" "$dir/vsc/bin/eck-edit.exe"
printf '@exit 0\r\n' >"$dir/vsc/bin/code.cmd"
cp "$ECK_ARGV_DUMP_EXE" "$dir/vsc/Code.exe"
exe="$dir/vsc/bin/eck-edit.exe" edit '' 'code --wait'
rc=$?
[ "$rc" -eq 1 ] || fail "status $rc for a batch file editor"
grep -qF "the editor 'code --wait' could not be started: $(win "$dir/vsc/bin/code.cmd") is a batch file" "$dir/err" &&
  grep -qiF "here \"$(win "$dir/vsc/Code.exe")\"" "$dir/err" || fail "the batch file was not named: $(cat "$dir/err")"
cmp -s "$dir/$data_name" "$work/original" || fail "the data file was changed"
leftover_copies | xargs -r rm -rf

# RETURN alone (CR LF from a console) edits again; the second time the user
# leaves the file as it was, an answer and not a failure: status 0, so eck
# checks the file again.
fresh emoji
cp "$work/emoji.txt" "$dir/good.txt"
edit '\r\nl\r\n' '.\mend.exe'
rc=$?
[ "$rc" -eq 0 ] || fail "status $rc after the answer to leave the file"
[ "$(grep -c 'line 4: .*cannot be written in Shift-JIS' "$dir/err")" -eq 2 ] ||
  fail "the editor did not run again after RETURN: $(cat "$dir/err")"
cmp -s "$dir/$data_name" "$work/original" || fail "the data file was changed"
kept=$(sed -n 's/.*the edited copy of .* is kept in \([^;]*\); it is UTF-8 text.*/\1/p' "$dir/err" | tr -d '\r')
[ -n "$kept" ] || fail "no kept copy was named: $(cat "$dir/err")"
grep -qF -- "eck-edit --convert" "$dir/err" || fail "the kept copy's message gives no --convert line"
leftover_copies | xargs -r rm -rf

# With no editor set, Notepad (here a stand-in of that name, first on the
# PATH) gets the data file alone, since it opens one file; the log is shown
# in the console first. A Notepad that ends at once with the copy unchanged
# (the tabbed one hands the file to a window already open) is not taken for
# "nothing changed": the user is asked to say when that window is closed,
# and the copy is read only then; with no answer it is kept, not judged.
notepad() {  # answers-command
  mkdir -p "$dir/np"
  cp "${np_exe:-$ECK_ARGV_DUMP_EXE}" "$dir/np/notepad.exe"
  (cd "$dir" && eval "$1" | env -u VISUAL -u EDITOR WINEPATH="$(win "$dir/np")" ECK_ARGV_DUMP="$(win "$dir/args")" \
    WINEPREFIX="$ECK_WINEPREFIX" "$ECK_WINE_RUN" "$ECK_EDIT_EXE" "$data_name" x.log >"$dir/out" 2>"$dir/err")
}
fresh notepad_no_answer
notepad 'true'
rc=$?
[ "$rc" -eq 1 ] || fail "status $rc when no answer came: $(cat "$dir/err")"
mapfile -t args <"$dir/args"
[ "${#args[@]}" -eq 1 ] && [[ "${args[0]}" == *'\eck-edit.'*"\\$data_name" ]] ||
  fail "Notepad got: $(printf '[%s] ' "${args[@]}")"
grep -qF 'the editor opens one file; x.log reads:' "$dir/err" && grep -qF '  4行目: まちがい' "$dir/err" ||
  fail "the log was not shown: $(cat "$dir/err")"
grep -qF 'may have handed the file to a window that is still open' "$dir/err" || fail "the early end was not said: $(cat "$dir/err")"
# The copy is said to be unchanged, at the path where it is.
kept=$(sed -n "s/.*the copy of $data_name is kept, unchanged, in \([^;]*\); it is UTF-8 text.*/\1/p" "$dir/err" | tr -d '\r')
[ -n "$(leftover_copies)" ] || fail "the copy was not kept"
[ -n "$kept" ] && [[ "$kept" == *"\\$(basename "$(leftover_copies)")\\$data_name" ]] ||
  fail "the unchanged copy was not named where it is: $(cat "$dir/err")"
! grep -qF 'edited copy' "$dir/err" || fail "the unchanged copy was called edited: $(cat "$dir/err")"
cmp -s "$dir/$data_name" "$work/original" || fail "the data file was changed"
leftover_copies | xargs -r rm -rf

# The user saves in the window still open, then presses RETURN. This
# Notepad takes three seconds to hand the file over, as on a slow or busy
# machine: the copy is still not taken for a file left as it was.
fresh notepad_saved_later
ECK_ARGV_PAUSE_MS=3000 notepad 'for i in $(seq 600); do grep -q "press RETURN" err 2>/dev/null && break; sleep 0.1; done
  cp "$work/good.txt" "$(leftover_copies)/$data_name"; printf "\r\n"'
rc=$?
[ "$rc" -eq 0 ] || fail "status $rc: $(cat "$dir/err")"
cmp "$dir/$data_name" "$work/expected" || fail "what was saved in the window still open was not written"
[ -z "$(leftover_copies)" ] || fail "the working copies were left: $(leftover_copies)"
leftover_copies | xargs -r rm -rf

# A Notepad that changed the copy is taken at its word.
fresh notepad_mended
cp "$work/good.txt" "$dir/good.txt"
np_exe=$ECK_MEND notepad 'true'
rc=$?
[ "$rc" -eq 0 ] || fail "status $rc: $(cat "$dir/err")"
cmp "$dir/$data_name" "$work/expected" || fail "the data file is not the mended original"
! grep -q 'press RETURN' "$dir/err" || fail "the user was asked about an editor that saved"
leftover_copies | xargs -r rm -rf

# --convert writes a text's characters in the bytes eck-edit writes on
# Linux (iconv's CP932): a wave dash, minus sign, em dash, double bar, cent,
# pound, not sign, yen sign and overline among them.
fresh convert
printf '\xe3\x80\x9c\xe2\x88\x92\xe2\x80\x94\xe2\x80\x96 \xc2\xa2\xc2\xa3\xc2\xac\xc2\xa5\xe2\x80\xbe \xe6\xbc\xa2\xe5\xad\x97\r\n' >"$dir/in.txt"
iconv -f UTF-8 -t CP932 "$dir/in.txt" >"$dir/expected" || fail "iconv cannot convert the text"
(cd "$dir" && WINEPREFIX="$ECK_WINEPREFIX" "$ECK_WINE_RUN" "$ECK_EDIT_EXE" --convert in.txt out.eds </dev/null >"$dir/out" 2>"$dir/err")
rc=$?
[ "$rc" -eq 0 ] || fail "status $rc: $(cat "$dir/err")"
cmp -s "$dir/expected" "$dir/out.eds" || fail "the bytes differ from Linux: $(od -An -tx1 "$dir/out.eds" 2>&1)"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "eck-edit.exe: all cases pass"
