// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/host_services.h"
#include "platform/text_out.h"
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
    Utf8Carry carry;
    std::wstring shown = carry.take_whole(text.substr(0, cut));
    for (wchar_t c : shown) EXPECT_NE(c, 0xFFFD) << "cut at byte " << cut;
    shown += carry.take_whole(text.substr(cut));
    EXPECT_TRUE(carry.empty()) << cut;
    EXPECT_EQ(shown, want) << "cut at byte " << cut;
  }
  // Bytes that begin no character are shown as such, not held forever.
  Utf8Carry carry;
  EXPECT_EQ(carry.take_whole("a\xff"), L"a\xfffd");
  EXPECT_TRUE(carry.empty());
}

// Standard error is one stream whichever part of the program writes to it:
// a character that a message through write_text leaves unfinished is
// finished by the error stream's next write, and the console shows it whole.
TEST(ConsoleText, OneCarryForEachStream) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (!is_console(err)) GTEST_SKIP() << "no console: tests/windows/wine_session_test.sh runs this in one";
  const std::string text = "ﾃﾞｰﾀ é";
  ASSERT_TRUE(write_text(stderr, "\r\n" + text.substr(0, 1)));
  host_errors().write(text.substr(1, 7));
  ASSERT_TRUE(write_text(stderr, text.substr(8, 6)));
  host_errors().write(text.substr(14) + "\r\n");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(err, &info));
  ASSERT_GT(info.dwCursorPosition.Y, 0);
  wchar_t row[16] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(err, row, 6, COORD{0, static_cast<SHORT>(info.dwCursorPosition.Y - 1)}, &got));
  EXPECT_EQ(std::wstring(row, got), widen(text));
}

}  // namespace
}  // namespace platform::windows
