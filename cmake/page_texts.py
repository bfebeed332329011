#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The page's own texts: those its script marks N_('...') and those of the
elements of its template that carry data-t. The same list makes their part
of the messages' template and the table of their translations the page
holds.

usage: page_texts.py pot PAGE_DIR OUT.pot
       page_texts.py table PAGE_DIR CATALOG.mo OUT.json
"""

import gettext
import html
import json
import re
import sys

SCRIPT_TEXT = re.compile(r"\bN_\('((?:[^'\\\n]|\\.)*)'\)")
MARKUP_TEXT = re.compile(r'<(\w+)\b[^>]*\bdata-t="[^"]*"[^>]*>([^<]*)</\1>')


def unescape_js(text):
    return re.sub(r"\\(u\{?[0-9a-fA-F]+\}?|.)", lambda m: _js_escape(m.group(1)), text)


def _js_escape(e):
    simple = {"n": "\n", "t": "\t", "'": "'", '"': '"', "\\": "\\"}
    if e in simple:
        return simple[e]
    if e.startswith("u"):
        return chr(int(e[1:].strip("{}"), 16))
    return e


def page_texts(page_dir):
    """(text, file, line) for every text of the page, in order, once each."""
    seen, out = set(), []
    for name, pattern, decode in (("eck.js", SCRIPT_TEXT, unescape_js), ("eck.html", MARKUP_TEXT, html.unescape)):
        with open(f"{page_dir}/{name}", encoding="utf-8") as f:
            source = f.read()
        for m in pattern.finditer(source):
            text = decode(m.group(m.lastindex))
            if text.strip() and text not in seen:
                seen.add(text)
                out.append((text, "web/page/" + name, source.count("\n", 0, m.start()) + 1))
    return out


def po_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def main():
    mode, page_dir = sys.argv[1], sys.argv[2]
    texts = page_texts(page_dir)
    if mode == "pot":
        out = sys.argv[3]
        lines = ['msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"', ""]
        for text, name, line in texts:
            lines += [f"#: {name}:{line}", f"msgid {po_string(text)}", 'msgstr ""', ""]
        with open(out, "w", encoding="utf-8") as f:
            f.write("\n".join(lines))
    elif mode == "table":
        catalog, out = sys.argv[3], sys.argv[4]
        with open(catalog, "rb") as f:
            translations = gettext.GNUTranslations(f)
        table = {}
        for text, _, _ in texts:
            there = translations.gettext(text)
            if there != text:
                table[text] = there
        with open(out, "w", encoding="utf-8") as f:
            json.dump(table, f, ensure_ascii=False, separators=(",", ":"), sort_keys=True)
    else:
        sys.exit("page_texts: the mode is pot or table")


if __name__ == "__main__":
    main()
