#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Every message of the sources has its Japanese text, and po/eck.pot holds
exactly the sources' messages.

The template is made anew from the sources with the build's own command
(the programs' messages and the page's texts), so a message added without
a translation fails here even when po/eck.pot was not refreshed.

usage: catalog_test.py MSGCMP PO_DIR MAKE_POT_COMMAND...  (OUT in it stands
for the template to write)
"""

import os
import subprocess
import sys
import tempfile
import unittest

MSGCMP, PO_DIR, MAKE_POT = sys.argv[1], sys.argv[2], sys.argv[3:]


class Catalog(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        cls.fresh = os.path.join(cls.work.name, "fresh.pot")
        made = subprocess.run([cls.fresh if word == "OUT" else word for word in MAKE_POT], capture_output=True,
                              text=True)
        if made.returncode != 0:
            raise AssertionError("the template could not be made: " + made.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def msgcmp(self, *args):
        return subprocess.run([MSGCMP, "--no-fuzzy-matching", *args], capture_output=True, text=True)

    def test_every_message_has_a_japanese_text(self):
        # Untranslated and fuzzy entries count as missing.
        r = self.msgcmp(os.path.join(PO_DIR, "ja.po"), self.fresh)
        self.assertEqual(r.returncode, 0, "messages without a Japanese text:\n" + r.stderr)

    def test_the_template_holds_the_sources_messages(self):
        pot = os.path.join(PO_DIR, "eck.pot")
        new = self.msgcmp("--use-untranslated", pot, self.fresh)
        self.assertEqual(new.returncode, 0, "po/eck.pot lacks messages (cmake --build BUILD --target pot):\n" + new.stderr)
        gone = self.msgcmp("--use-untranslated", self.fresh, pot)
        self.assertEqual(gone.returncode, 0, "po/eck.pot holds messages no source has:\n" + gone.stderr)

    def test_the_check_finds_a_message_left_untranslated(self):
        # The same check on a catalog with one text taken out fails, so a
        # pass above means something.
        with open(os.path.join(PO_DIR, "ja.po"), encoding="utf-8") as f:
            text = f.read()
        at = text.index('msgid "cannot be read"')
        end = text.index("\n\n", at)
        cut = text[:at] + 'msgid "cannot be read"\nmsgstr ""' + text[end:]
        short = os.path.join(self.work.name, "short.po")
        with open(short, "w", encoding="utf-8") as f:
            f.write(cut)
        r = self.msgcmp(short, self.fresh)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("untranslated", r.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
