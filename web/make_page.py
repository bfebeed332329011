#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Puts the page together: its template with the style sheet, the compiled
modules (which hold the WebAssembly) and the page script inside it, so that
the page needs no other file. The check of every file comes twice: built
for every browser, and with vector instructions for those that have them.

usage: make_page.py PAGE_DIR RUN_MODULE_JS LINT_MODULE_JS LINT_VECTOR_MODULE_JS VERSION JA_TEXTS_JSON OUTPUT

JA_TEXTS_JSON is the table of the page's texts in Japanese
(cmake/page_texts.py); the script's /*JA_TEXTS*/{} becomes it.
"""

import sys


def main():
    page_dir, module_js, lint_module_js, lint_vector_js, version, ja_texts, output = sys.argv[1:8]
    with open(page_dir + "/eck.html", encoding="utf-8") as f:
        html = f.read()
    html = html.replace("@VERSION@", version)
    # Each part in place of its marker, in turn: the table of the page's
    # texts goes into the script, once the script is in the page, in place
    # of its empty one.
    for marker, path in (("/*CSS*/", page_dir + "/eck.css"), ("/*MODULE*/", module_js),
                         ("/*LINT_MODULE*/", lint_module_js), ("/*LINT_VECTOR_MODULE*/", lint_vector_js),
                         ("/*SCRIPT*/", page_dir + "/eck.js"), ("/*JA_TEXTS*/{}", ja_texts)):
        with open(path, encoding="utf-8") as f:
            text = f.read()
        # Inside a script or style element only this ends the element early.
        if "</script" in text.lower() or "</style" in text.lower():
            sys.exit("make_page: %s holds an end tag" % path)
        if html.count(marker) != 1:
            sys.exit("make_page: the page must hold %s once" % marker)
        html = html.replace(marker, text)
    with open(output, "w", encoding="utf-8") as f:
        f.write(html)


if __name__ == "__main__":
    main()
