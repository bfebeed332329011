#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the code page 932 tables of a host without iconv, as C++.

The tables are read from the C library's own iconv (the conversion gcc
compiles the system's fixed texts with and the terminal host converts with),
so a host that converts by table turns every byte into the same character
and every character into the same bytes:
  - kSingle: the code point of each single byte, or kNone (a lead byte, or a
    byte that is no character);
  - kDouble: the code point of each lead and trail byte pair, 0 where the
    pair is no character; leads 0x81-0x9F and 0xE0-0xFC, trails 0x40-0xFC;
  - kToCp932: each code point above 0x7F that has a form, with its bytes
    (one byte, or lead << 8 | trail), sorted by code point.

usage: cp932_table.py OUTPUT
"""

import ctypes
import ctypes.util
import sys

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
FAILED = ctypes.c_size_t(-1).value


class Iconv:
    def __init__(self, to, frm):
        self.cd = libc.iconv_open(to.encode(), frm.encode())
        if self.cd in (None, FAILED):
            sys.exit("cp932_table: iconv cannot convert %s to %s" % (frm, to))

    def convert(self, data):
        """The whole input converted, or None when any of it does not."""
        libc.iconv(self.cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        out = ctypes.create_string_buffer(64)
        src = ctypes.c_char_p(ctypes.addressof(inbuf))
        src_left = ctypes.c_size_t(len(data))
        dst = ctypes.c_char_p(ctypes.addressof(out))
        dst_left = ctypes.c_size_t(64)
        if libc.iconv(self.cd, ctypes.byref(src), ctypes.byref(src_left), ctypes.byref(dst),
                      ctypes.byref(dst_left)) == FAILED or src_left.value:
            return None
        if libc.iconv(self.cd, None, None, ctypes.byref(dst), ctypes.byref(dst_left)) == FAILED:
            return None
        return out.raw[:64 - dst_left.value]


def code_points(utf32):
    return [int.from_bytes(utf32[i:i + 4], "little") for i in range(0, len(utf32), 4)]


def main():
    decode = Iconv("UTF-32LE", "CP932")
    encode = Iconv("CP932", "UTF-32LE")
    single = []
    for b in range(256):
        got = decode.convert(bytes([b]))
        single.append(code_points(got)[0] if got and len(got) == 4 else None)
    leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
    double = []
    for lead in leads:
        for trail in range(0x40, 0xFD):
            got = decode.convert(bytes([lead, trail]))
            double.append(code_points(got)[0] if got and len(got) == 4 else 0)
    to_cp932 = []
    for cp in range(0x80, 0x10000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        got = encode.convert(cp.to_bytes(4, "little"))
        if got:
            to_cp932.append((cp, int.from_bytes(got, "big")))

    out = ["// Made by cmake/cp932_table.py from the C library's iconv; not edited by hand.",
           "#include <array>", "#include <cstdint>", "", "namespace platform::cp932 {", "",
           "inline constexpr std::uint32_t kNone = 0xFFFFFFFF;",
           "inline constexpr std::array<std::uint32_t, 256> kSingle{{"]
    out += ["    " + ", ".join("kNone" if v is None else "0x%X" % v for v in single[i:i + 8]) + ","
            for i in range(0, 256, 8)]
    out += ["}};", "", "inline constexpr int kTrailFirst = 0x40;", "inline constexpr int kTrails = 0xFD - 0x40;",
            "inline constexpr std::array<std::uint16_t, %d> kDouble{{" % len(double)]
    out += ["    " + ", ".join("0x%X" % v for v in double[i:i + 12]) + "," for i in range(0, len(double), 12)]
    out += ["}};", "", "struct Pair {", "  std::uint16_t cp;", "  std::uint16_t code;", "};",
            "inline constexpr std::array<Pair, %d> kToCp932{{" % len(to_cp932)]
    out += ["    " + ", ".join("{0x%X, 0x%X}" % p for p in to_cp932[i:i + 6]) + "," for i in range(0, len(to_cp932), 6)]
    out += ["}};", "", "}  // namespace platform::cp932", ""]
    with open(sys.argv[1], "w", encoding="ascii") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
