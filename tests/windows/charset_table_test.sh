#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One character table on every host: eck-edit.exe's UTF-8 to Shift-JIS
# writes every character of the Basic Multilingual Plane in the bytes the
# Linux host writes (iconv's CP932, the table of the files teachers already
# have), and refuses the ones it refuses.
#
# ECK_CP932_TABLE is the Windows host's table (cp932_table.exe),
# ECK_WINE_RUN the script that runs a Windows program here and
# ECK_WINEPREFIX the build's Wine prefix.
set -uo pipefail
: "${ECK_CP932_TABLE:?}" "${ECK_WINE_RUN:?}" "${ECK_WINEPREFIX:?}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each character on a line of its own; iconv -c leaves a refused one's line
# empty.
python3 -c '
import sys
sys.stdout.buffer.write(b"".join(chr(c).encode() + b"\n" for c in range(0x80, 0x10000) if not 0xD800 <= c <= 0xDFFF))
' >"$work/chars"
iconv -c -f UTF-8 -t CP932 "$work/chars" >"$work/linux" 2>/dev/null
[ "$(wc -l <"$work/linux")" -eq 63360 ] || { echo "FAIL: iconv gave $(wc -l <"$work/linux") lines" >&2; exit 1; }
WINEPREFIX="$ECK_WINEPREFIX" "$ECK_WINE_RUN" "$ECK_CP932_TABLE" >"$work/windows" ||
  { echo "FAIL: cp932_table.exe failed" >&2; exit 1; }
python3 - "$work" <<'PY' || exit 1
import sys
w = sys.argv[1]
chars = [c for c in range(0x80, 0x10000) if not 0xD800 <= c <= 0xDFFF]
linux = open(w + "/linux", "rb").read().split(b"\n")[:-1]
windows = open(w + "/windows", "rb").read().split(b"\n")[:-1]
if len(windows) != len(chars):
    sys.exit("FAIL: the Windows table has %d lines for %d characters" % (len(windows), len(chars)))
taken = sum(1 for b in linux if b)
differ = ["U+%04X: Linux %s, Windows %s" % (c, l.hex() or "refused", x.hex() or "refused")
          for c, l, x in zip(chars, linux, windows) if l != x]
for d in differ[:40]:
    print("FAIL:", d, file=sys.stderr)
if differ:
    sys.exit("%d of %d characters differ" % (len(differ), len(chars)))
print("the same on both hosts: %d characters, %d of them written" % (len(chars), taken))
PY
