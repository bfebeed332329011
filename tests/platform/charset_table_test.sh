#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One character table on every host: a host's UTF-8 to Shift-JIS of a text
# (eck-edit's, the page's editor step's) writes every character of the
# Basic Multilingual Plane in the bytes the Linux host writes (iconv's
# CP932, the table of the files teachers already have), refuses the ones
# it refuses, and writes nothing but whole Shift-JIS characters, which the
# reading side takes back.
#
# usage: charset_table_test.sh HOST COMMAND...
# HOST names the host in the messages; COMMAND runs its table program
# (cp932_table), which gets the file to write as its last argument.
set -uo pipefail
host=${1:?usage: charset_table_test.sh HOST COMMAND...}
shift
[ $# -gt 0 ] || { echo "usage: charset_table_test.sh HOST COMMAND..." >&2; exit 2; }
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
"$@" "$work/table" || { echo "FAIL: the $host table program failed" >&2; exit 1; }
python3 - "$work" "$host" <<'PY' || exit 1
import sys
w, host = sys.argv[1], sys.argv[2]
chars = [c for c in range(0x80, 0x10000) if not 0xD800 <= c <= 0xDFFF]
linux = open(w + "/linux", "rb").read().split(b"\n")[:-1]
table = open(w + "/table", "rb").read().split(b"\n")[:-1]
if len(table) != len(chars):
    sys.exit("FAIL: the %s table has %d lines for %d characters" % (host, len(table), len(chars)))


# The reading side's byte classes: a single byte is ASCII or a half-width
# katakana (0xA1-0xDF); a lead (0x81-0x9F, 0xE0-0xFC) takes a trail
# (0x40-0xFC but 0x7F). 0x80, 0xA0 and 0xFD-0xFF begin nothing.
def whole_characters(b):
    i = 0
    while i < len(b):
        if b[i] < 0x80 or 0xA1 <= b[i] <= 0xDF:
            i += 1
        elif (0x81 <= b[i] <= 0x9F or 0xE0 <= b[i] <= 0xFC) and i + 1 < len(b) and 0x40 <= b[i + 1] <= 0xFC and b[i + 1] != 0x7F:
            i += 2
        else:
            return False
    return True


taken = sum(1 for b in linux if b)
differ = ["U+%04X: Linux %s, %s %s" % (c, l.hex() or "refused", host, x.hex() or "refused")
          for c, l, x in zip(chars, linux, table) if l != x]
broken = ["U+%04X: %s writes %s" % (c, host, x.hex()) for c, x in zip(chars, table) if not whole_characters(x)]
for d in (differ + broken)[:40]:
    print("FAIL:", d, file=sys.stderr)
if differ or broken:
    sys.exit("%d of %d characters differ from Linux, %d are not whole Shift-JIS" % (len(differ), len(chars), len(broken)))
print("the same on %s as on Linux: %d characters, %d of them written" % (host, len(chars), taken))
PY
