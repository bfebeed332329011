#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes a C++ source that holds a message catalog (msgfmt's .mo) as bytes,
for the Windows programs, which read it in place.

usage: embed_catalog.py CATALOG.mo NAME OUT.cpp
"""

import sys


def main():
    catalog, name, out = sys.argv[1:4]
    with open(catalog, "rb") as f:
        data = f.read()
    lines = ["// Written by the build from " + catalog.rsplit("/", 1)[-1] + "; not to be edited.",
             "#include <cstddef>",
             "namespace platform {",
             f"extern const unsigned char {name}[];",
             f"extern const std::size_t {name}Size;",
             f"alignas(4) const unsigned char {name}[] = {{"]
    for at in range(0, len(data), 16):
        lines.append("  " + ", ".join(str(b) for b in data[at:at + 16]) + ",")
    lines += ["  0};", f"const std::size_t {name}Size = {len(data)};", "}  // namespace platform", ""]
    with open(out, "w", encoding="ascii") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
