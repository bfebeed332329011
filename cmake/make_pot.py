#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the messages' template: the programs' messages by xgettext, then
the page's own texts (page_texts.py), as one file.

usage: make_pot.py OUT.pot MSGCAT XGETTEXT_COMMAND...
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    out, msgcat, xgettext = sys.argv[1], sys.argv[2], sys.argv[3:]
    root = os.path.dirname(HERE)
    with tempfile.TemporaryDirectory() as work:
        programs = os.path.join(work, "programs.pot")
        page = os.path.join(work, "page.pot")
        subprocess.run(xgettext + ["-o", programs], check=True)
        subprocess.run([sys.executable, os.path.join(HERE, "page_texts.py"), "pot", os.path.join(root, "web", "page"),
                        page], check=True)
        subprocess.run([msgcat, "--use-first", "--no-wrap", "-o", out, programs, page], check=True)


if __name__ == "__main__":
    main()
