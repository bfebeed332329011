// SPDX-License-Identifier: MIT
#include "platform/windows/console_ops.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/windows/console.h"
#include "platform/windows/wide.h"

namespace platform::windows {
namespace {

// A console window as the calls leave it: one UTF-16 unit and one attribute
// per cell, a wide glyph taking two cells, as the console draws it.
class Grid : public ConsoleCalls {
 public:
  explicit Grid(bool ambiguous_wide) : ambiguous_wide_(ambiguous_wide) { clear(); }
  void move(int row, int col) override {
    row_ = row - 1;
    col_ = col - 1;
  }
  void attribute(int fg, bool reverse) override { attr_ = console_attribute(fg, reverse, 0x07); }
  void clear() override {
    for (auto& row : cells_) row.fill(Cell{});
    row_ = col_ = 0;
  }
  void text(std::string_view utf8) override {
    for (wchar_t c : widen(utf8)) {
      const bool box = c >= 0x2500 && c <= 0x257f;
      const int width = always_wide(c) || (box && ambiguous_wide_) ? 2 : 1;
      for (int i = 0; i < width && col_ < Screen::kCols; ++i) {
        cells_[row_][col_] = Cell{i == 0 ? c : L'\0', attr_};
        ++col_;
      }
    }
  }
  void bell() override { ++bells; }
  void show_cursor(bool shown) override { cursor_shown = shown; }

  std::wstring row(int r) const {
    std::wstring s;
    for (const auto& c : cells_[r - 1])
      if (c.ch) s += c.ch;
    while (!s.empty() && s.back() == L' ') s.pop_back();
    return s;
  }
  unsigned short attr(int col, int row) const { return cells_[row - 1][col - 1].attr; }
  int bells = 0;
  bool cursor_shown = true;

 private:
  struct Cell {
    wchar_t ch = L' ';
    unsigned short attr = 0x07;
  };
  bool ambiguous_wide_;
  std::array<std::array<Cell, Screen::kCols>, Screen::kRows> cells_{};
  int row_ = 0, col_ = 0;
  unsigned short attr_ = 0x07;
};

TEST(ConsoleOps, AttributesFollowTheColourNumbers) {
  EXPECT_EQ(console_attribute(-1, false, 0x07), 0x07);
  EXPECT_EQ(console_attribute(1, false, 0x07), 0x04);  // red
  EXPECT_EQ(console_attribute(2, false, 0x07), 0x02);  // green
  EXPECT_EQ(console_attribute(4, false, 0x07), 0x01);  // blue
  EXPECT_EQ(console_attribute(6, false, 0x07), 0x03);  // cyan
  EXPECT_EQ(console_attribute(-1, true, 0x07), 0x70);
  EXPECT_EQ(console_attribute(1, true, 0x1f), 0x41);  // the console's own background becomes the text's
}

// The screen the system writes, drawn by the renderer and replayed, shows
// on the console as it stands in the model: text, frame and colours, with
// the frame closed whether the console draws box glyphs narrow or wide.
TEST(ConsoleOps, RenderedScreenShowsOnTheConsole) {
  ScreenConsole model;
  model.write("\x1b[>5h");  // cursor hidden
  model.gotoxy(1, 1);
  model.write("\x86\xae\x86\xa2\x86\xb2");  // ┌─┐
  model.gotoxy(1, 2);
  model.write("\x86\xa4  \x86\xa4");  // │  │
  model.gotoxy(3, 3);
  model.write("\x1b[31m\x83\x66\x81\x5b\x83\x5e ok\x1b[0m\a");  // データ ok, in red
  for (bool wide : {false, true}) {
    TerminalFacts facts;
    facts.ambiguous_wide = wide;
    Renderer renderer(facts, console_caps());
    Grid grid(wide);
    replay_frame(renderer.frame(Screen{}, model.screen(), HostCursor{1, 1}, true), grid);
    if (wide) {
      EXPECT_EQ(grid.row(1), L"\x250c\x2500\x2510");
    } else {
      EXPECT_EQ(grid.row(1), L"\x250c\x2500\x2500\x2500\x2510");
    }
    EXPECT_EQ(grid.row(2), wide ? L"\x2502  \x2502" : L"\x2502   \x2502");
    EXPECT_EQ(grid.row(3), L"  \x30c7\x30fc\x30bf ok");
    EXPECT_EQ(grid.attr(3, 3), 0x04);
    EXPECT_EQ(grid.attr(10, 3), 0x04);
    EXPECT_EQ(grid.attr(12, 3), 0x07);
    EXPECT_EQ(grid.bells, 1);
    EXPECT_FALSE(grid.cursor_shown);
  }
}

TEST(ConsoleOps, MalformedFramePartsArePassedOver) {
  Grid grid(false);
  replay_frame("\x1b[99999;1Hx\x1b[2;3Hy\x1b[5;", grid);
  EXPECT_EQ(grid.row(1), L"x");
  EXPECT_EQ(grid.row(2), L"  y");
}

TEST(ConsoleOps, ScreenBufferIsTheWindowsSizeButNeverSmallerThanTheScreen) {
  struct Case {
    const char* name;
    ConsoleView now;
    BufferFit fit;
  };
  const Case cases[] = {
      {"the window as large as the screen", {80, 25, 0, 0, 80, 25}, {80, 25, false, false}},
      {"a larger window: the buffer follows it", {80, 25, 0, 0, 120, 40}, {120, 40, true, false}},
      {"a window made small: the buffer keeps the screen's size", {80, 24, 0, 0, 60, 20}, {80, 24, false, false}},
      {"a window made small on a larger buffer: the buffer the screen's size", {100, 30, 0, 0, 60, 20},
       {80, 24, true, false}},
      {"a small window on a small buffer: the buffer grows to the screen", {60, 20, 0, 0, 60, 20},
       {80, 24, true, false}},
      {"narrow but tall", {100, 30, 0, 0, 70, 30}, {80, 30, true, false}},
      {"wide but short", {100, 30, 0, 0, 100, 20}, {100, 24, true, false}},
      {"a large window shrunk: the buffer shrinks to it", {120, 40, 0, 0, 90, 28}, {90, 28, true, false}},
      {"a small window scrolled down the buffer goes back to its top left", {80, 24, 5, 3, 60, 20},
       {80, 24, false, true}},
      {"the window grown back to the screen", {80, 24, 0, 0, 80, 24}, {80, 24, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BufferFit got = fit_screen_buffer(c.now, 80, 24);
    EXPECT_EQ(got.cols, c.fit.cols);
    EXPECT_EQ(got.rows, c.fit.rows);
    EXPECT_EQ(got.resize, c.fit.resize);
    EXPECT_EQ(got.to_top_left, c.fit.to_top_left);
    // The window always fits in the buffer it leaves, so a classic console
    // lets it grow back to the screen's size.
    EXPECT_GE(got.cols, std::max(c.now.cols, 80));
    EXPECT_GE(got.rows, std::max(c.now.rows, 24));
  }
}

// The buffer drawn on when the program could make none of its own is the
// user's, which stays open after the program is done with it (the user's
// standard output writes through it still); one the program made is closed.
TEST(DrawingBuffer, OnlyABufferItMadeIsClosed) {
  DWORD flags = 0;
  HANDLE user = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // any handle stands for the user's buffer here
  ASSERT_NE(user, nullptr);
  {
    DrawingBuffer none([] { return INVALID_HANDLE_VALUE; });
    EXPECT_EQ(none.take(user), user);
    EXPECT_EQ(none.take(user), user);
  }
  EXPECT_TRUE(GetHandleInformation(user, &flags));

  static HANDLE made;
  static int calls;
  made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  calls = 0;
  {
    DrawingBuffer own([] {
      ++calls;
      return made;
    });
    EXPECT_EQ(own.take(user), made);
    EXPECT_EQ(own.take(user), made);
    EXPECT_EQ(calls, 1);
  }
  EXPECT_FALSE(GetHandleInformation(made, &flags));
  EXPECT_TRUE(GetHandleInformation(user, &flags));
  CloseHandle(user);
}

}  // namespace
}  // namespace platform::windows
