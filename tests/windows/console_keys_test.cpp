// SPDX-License-Identifier: MIT
#include "platform/windows/console_keys.h"

#include <gtest/gtest.h>

namespace platform::windows {
namespace {

TEST(ConsoleKeys, KeysTheSystemActsOn) {
  struct Case {
    const char* name;
    KeyEvent event;
    int scan;
  };
  const Case cases[] = {
      {"ESC", {true, 0x1B, 0x1b}, kScanEsc},
      {"Enter", {true, 0x0D, u'\r'}, kScanReturn},
      {"up", {true, 0x26, 0}, kScanUp},
      {"left", {true, 0x25, 0}, kScanLeft},
      {"right", {true, 0x27, 0}, kScanRight},
      {"down", {true, 0x28, 0}, kScanDown},
      {"a", {true, 'A', u'a'}, kScanOther},
      {"F1", {true, 0x70, 0}, kScanOther},
      {"space", {true, 0x20, u' '}, kScanOther},
      {"kana from the input method", {true, 0xE7, u'\x3042'}, kScanOther},
      // ESC and the key after it, read together by a console in front of a
      // terminal, come as that key pressed with Alt: RETURN and the cursor
      // keys so pressed are other keys, so that an ESC typed just before
      // RETURN does not turn into the RETURN. ESC with Alt stays ESC.
      {"Alt+Enter", {true, 0x0D, u'\r', true}, kScanOther},
      {"Alt+up", {true, 0x26, 0, true}, kScanOther},
      {"Alt+left", {true, 0x25, 0, true}, kScanOther},
      {"Alt+right", {true, 0x27, 0, true}, kScanOther},
      {"Alt+down", {true, 0x28, 0, true}, kScanOther},
      {"Alt+a", {true, 'A', u'a', true}, kScanOther},
      {"Alt+ESC", {true, 0x1B, 0x1b, true}, kScanEsc},
  };
  for (const auto& c : cases) {
    const auto k = map_key(c.event);
    ASSERT_TRUE(k) << c.name;
    EXPECT_EQ(k->kind, HostKey::Kind::Key) << c.name;
    EXPECT_EQ(k->data.scan_code(), c.scan) << c.name;
    EXPECT_FALSE(k->data.empty()) << c.name;
  }
  // ESC's key data is told apart from "no key" by its character.
  EXPECT_EQ(map_key({true, 0x1B, 0x1b})->data, KeyData(kScanEsc, 0x1b));
}

TEST(ConsoleKeys, ReleasesAndModifiersAreNoKeys) {
  const KeyEvent none[] = {
      {false, 0x1B, 0x1b},  // ESC let go
      {false, 'A', u'a'},   {true, 0x10, 0},  // Shift
      {true, 0x11, 0},      // Ctrl
      {true, 0x12, 0},      // Alt
      {true, 0xA2, 0},      // left Ctrl
      {true, 0x14, 0},      // Caps Lock
      {true, 0x19, 0},      // Kanji
      {true, 0x1C, 0},      // Convert
      {true, 0xE5, 0},      // the input method at work
  };
  for (const auto& e : none) EXPECT_FALSE(map_key(e)) << e.virtual_key;
}

TEST(ConsoleKeys, CtrlCBreaksAndCtrlLRedraws) {
  EXPECT_EQ(map_key({true, 'C', 0x03})->kind, HostKey::Kind::Break);
  EXPECT_EQ(map_key({true, 'L', 0x0c})->kind, HostKey::Kind::Redraw);
  EXPECT_EQ(map_key({true, 'C', u'c'})->kind, HostKey::Kind::Key);
}

}  // namespace
}  // namespace platform::windows
