#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a copy of a UTF-8 C++ source whose ordinary string and character
literals hold code page 932 bytes, spelled as octal escapes.

The system's fixed texts stand in its sources as readable Japanese, and its
programs hold them as code page 932 bytes. Not every compiler can convert
them (clang, and so Emscripten, takes no execution character set but
UTF-8), so every build compiles copies made by this script: every non-ASCII
character inside a plain literal becomes the octal escapes of its CP932
bytes, converted by glibc's iconv. Escaping, rather than converting the
whole file, keeps a trail byte 0x5C (as in the second byte of the character
for "table") from being read as a backslash. Comments, identifiers and
prefixed literals (L, u, U, u8) are left as they are.

The copy keeps every line where it was, and its first line names the
original (#line), so that the compiler's messages, assertions and debuggers
point at the original.

usage: cp932_literals.py INPUT OUTPUT
"""

import subprocess
import sys

PREFIXES = {"L", "u", "U", "u8"}
RAW_PREFIXES = {"R", "LR", "uR", "UR", "u8R"}


def cp932(texts):
    """CP932 bytes of each text, converted in one iconv call."""
    if not texts:
        return {}
    # A line feed cannot occur inside a CP932 double-byte character (its
    # trail bytes are 0x40 and above), so it can separate the texts.
    joined = "\n".join(texts).encode("utf-8")
    out = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=joined,
                         capture_output=True, check=False)
    if out.returncode != 0:
        sys.exit("cp932_literals: iconv failed: " + out.stderr.decode(errors="replace"))
    parts = out.stdout.split(b"\n")
    if len(parts) != len(texts):
        sys.exit("cp932_literals: iconv output does not match its input")
    return dict(zip(texts, parts))


def octal(data):
    return "".join("\\%03o" % b for b in data)


class Lexer:
    """Splits a source into pieces: ('code', text), ('lit', prefix, body,
    quote) for plain literals and ('raw', prefix, body) for raw strings."""

    def __init__(self, src):
        self.s = src
        self.i = 0
        self.pieces = []
        self.code = []

    def flush_code(self):
        if self.code:
            self.pieces.append(("code", "".join(self.code)))
            self.code = []

    def run(self):
        s = self.s
        n = len(s)
        while self.i < n:
            c = s[self.i]
            if s.startswith("//", self.i):
                end = s.find("\n", self.i)
                end = n if end < 0 else end
                self.code.append(s[self.i:end])
                self.i = end
            elif s.startswith("/*", self.i):
                end = s.find("*/", self.i + 2)
                end = n if end < 0 else end + 2
                self.code.append(s[self.i:end])
                self.i = end
            elif c.isdigit() or (c == "." and self.i + 1 < n and s[self.i + 1].isdigit()):
                self.number()
            elif c.isalpha() or c == "_":
                self.identifier()
            elif c in "\"'":
                self.literal("", c)
            else:
                self.code.append(c)
                self.i += 1
        self.flush_code()
        return self.pieces

    def number(self):
        # A pp-number: digits, letters, '.', digit separators ' and signed
        # exponents, so that 1'000 is not taken for a character literal.
        s = self.s
        start = self.i
        self.i += 1
        while self.i < len(s):
            c = s[self.i]
            if c in "eEpP" and self.i + 1 < len(s) and s[self.i + 1] in "+-":
                self.i += 2
            elif c.isalnum() or c in "_.'":
                self.i += 1
            else:
                break
        self.code.append(s[start:self.i])

    def identifier(self):
        s = self.s
        start = self.i
        while self.i < len(s) and (s[self.i].isalnum() or s[self.i] == "_"):
            self.i += 1
        word = s[start:self.i]
        nxt = s[self.i] if self.i < len(s) else ""
        if word in RAW_PREFIXES and nxt == '"':
            self.raw(word)
        elif word in PREFIXES and nxt in "\"'":
            self.literal(word, nxt)
        else:
            self.code.append(word)

    def literal(self, prefix, quote):
        s = self.s
        start = self.i + 1
        j = start
        while j < len(s) and s[j] != quote:
            if s[j] == "\\":
                j += 1
            elif s[j] == "\n":
                sys.exit("cp932_literals: unterminated literal")
            j += 1
        self.flush_code()
        self.pieces.append(("lit", prefix, s[start:j], quote))
        self.i = j + 1

    def raw(self, prefix):
        s = self.s
        open_paren = s.index("(", self.i)
        delim = s[self.i + 1:open_paren]
        close = s.index(")" + delim + '"', open_paren)
        self.flush_code()
        end = close + len(delim) + 2
        self.pieces.append(("raw", prefix, s[open_paren + 1:close], prefix + s[self.i:end]))
        self.i = end


def convert(src):
    pieces = Lexer(src).run()
    wanted = set()
    for p in pieces:
        if p[0] == "lit" and p[1] == "":
            wanted.update(ch for ch in p[2] if ord(ch) > 0x7F)
        elif p[0] == "raw" and p[1] == "R":
            wanted.update(ch for ch in p[2] if ord(ch) > 0x7F)
    table = cp932(sorted(wanted))
    out = []
    for p in pieces:
        if p[0] == "code":
            out.append(p[1])
        elif p[0] == "lit":
            prefix, body, quote = p[1], p[2], p[3]
            if prefix == "":
                if quote == "'" and any(ord(ch) > 0x7F for ch in body):
                    sys.exit("cp932_literals: a character literal holds a non-ASCII character")
                body = "".join(octal(table[ch]) if ord(ch) > 0x7F else ch for ch in body)
            out.append(prefix + quote + body + quote)
        else:
            prefix, body = p[1], p[2]
            if prefix == "R" and any(ord(ch) > 0x7F for ch in body):
                # Spelled as plain literals, every byte escaped, since a raw
                # string takes no escapes: one literal a line, so that the
                # lines after it stay where they were.
                lines = body.split("\n")
                parts = []
                for n, line in enumerate(lines):
                    data = b"".join(table[ch] if ord(ch) > 0x7F else ch.encode() for ch in line)
                    if n + 1 < len(lines):
                        data += b"\n"
                    parts.append('"' + octal(data) + '"')
                out.append("\n".join(parts))
            else:
                out.append(p[3])
    return "".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        src = f.read()
    result = convert(src)
    original = sys.argv[1].replace("\\", "\\\\").replace('"', '\\"')
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write('#line 1 "' + original + '"\n')
        f.write(result)


if __name__ == "__main__":
    main()
