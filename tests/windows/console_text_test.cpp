// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows/console_text.h"
#include "platform/windows/wide.h"

namespace platform::windows {
namespace {

// A message split anywhere, inside a character too, reaches the console as
// the characters it holds, each whole, and nothing is held back at its end.
TEST(ConsoleText, CharactersSplitBetweenWritesArriveWhole) {
  const std::string text = "sentaku.eds:7: 選択肢が不正 é 😀";
  const std::wstring want = widen(text);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    std::string pending;
    std::wstring shown = take_whole(pending, text.substr(0, cut));
    for (wchar_t c : shown) EXPECT_NE(c, 0xFFFD) << "cut at byte " << cut;
    shown += take_whole(pending, text.substr(cut));
    EXPECT_TRUE(pending.empty()) << cut;
    EXPECT_EQ(shown, want) << "cut at byte " << cut;
  }
  // Bytes that begin no character are shown as such, not held forever.
  std::string pending;
  EXPECT_EQ(take_whole(pending, "a\xff"), L"a\xfffd");
  EXPECT_TRUE(pending.empty());
}

}  // namespace
}  // namespace platform::windows
