#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""make-zip.py DIR ZIP: DIR and everything under it into ZIP, the same
bytes every time for the same files: entries in the order of their names,
each dated SOURCE_DATE_EPOCH (the commit's time, which ./dev sets; the
newest file's time without it), with fixed permissions and no extra
fields."""

import os
import sys
import time
import zipfile


def main():
    top, out = sys.argv[1], sys.argv[2]
    base = os.path.dirname(os.path.abspath(top))
    names = []
    for root, dirs, files in os.walk(top):
        dirs.sort()
        names += [os.path.join(root, f) for f in files]
    names.sort(key=lambda p: os.path.relpath(p, base).replace(os.sep, "/"))
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    stamp = int(epoch) if epoch else int(max(os.stat(p).st_mtime for p in names))
    # A zip entry cannot be dated before 1980.
    date = time.gmtime(max(stamp, 315532800))[:6]
    with zipfile.ZipFile(out + ".tmp", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for path in names:
            info = zipfile.ZipInfo(os.path.relpath(path, base).replace(os.sep, "/"), date)
            info.create_system = 3
            info.external_attr = (0o100755 if path.endswith(".exe") else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                z.writestr(info, f.read(), compresslevel=9)
    os.replace(out + ".tmp", out)


if __name__ == "__main__":
    main()
