// SPDX-License-Identifier: MIT
// The PC-98 text screen as a value: 80 × 25 cells, each holding one byte of
// Shift-JIS text and a colour number, a double-byte character taking two
// cells. ScreenConsole interprets the console stream into it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace platform {

struct Cell {
  enum class Part : std::uint8_t { Single, Lead, Trail };
  unsigned char byte = ' ';
  std::uint8_t colour = 7;  // colour number: 0-7 characters, 10-17 reversed
  Part part = Part::Single;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int kCols = 80;
  static constexpr int kRows = 25;

  // Columns and rows are counted from 1.
  const Cell& at(int col, int row) const;
  Cell& at(int col, int row);
  // The bytes of n cells of a row from column col (Shift-JIS, as written).
  std::string text(int row, int col = 1, int n = kCols) const;
  int colour(int col, int row) const { return at(col, row).colour; }

  // Every cell blank in the normal attribute, the cursor at the top left.
  void clear();
  // Writes one cell, or the two cells of a double-byte character, at the
  // cursor in the current attribute and moves the cursor on. Nothing is
  // written past column 80: the text is clipped there, never wrapped.
  void put(unsigned char byte);
  void put_pair(unsigned char lead, unsigned char trail);

  int cursor_x = 1;
  int cursor_y = 1;
  int attribute = 7;  // colour number of the next text written
  bool cursor_hidden = false;
  bool fkey_line_hidden = false;
  bool lines25 = false;
  int bells = 0;

  // Equal screens show the same and stand in the same state; how they came
  // to be (their revision) does not count.
  bool operator==(const Screen& o) const {
    return cursor_x == o.cursor_x && cursor_y == o.cursor_y && attribute == o.attribute &&
           cursor_hidden == o.cursor_hidden && fkey_line_hidden == o.fkey_line_hidden &&
           lines25 == o.lines25 && bells == o.bells && cells_ == o.cells_;
  }
  // The same cells, whatever the cursor and the attribute.
  bool same_cells(const Screen& o) const { return cells_ == o.cells_; }
  // Goes up whenever a cell changes, so that a screen redrawn with the same
  // contents again and again is seen to be unchanged at a glance.
  std::uint64_t revision() const { return revision_; }

 private:
  void break_pair(int col, int row);
  void set(int col, int row, Cell cell);
  std::array<Cell, kCols * kRows> cells_{};
  std::uint64_t revision_ = 0;
};

// A console whose screen is a Screen: the in-memory screen of the tests and
// the model behind the host terminal.
class ScreenConsole : public Console {
 public:
  void write(std::string_view bytes) override;
  void write_text(std::string_view bytes) override;
  void flush() override {}
  void gotoxy(int x, int y) override;
  void clrscr() override;

  const Screen& screen() const { return screen_; }
  Screen& screen() { return screen_; }

 private:
  std::size_t sequence(std::string_view s);
  void apply(std::string_view params, char final);
  void settle();

  Screen screen_;
  std::string pending_;  // an escape sequence or a lead byte cut between writes
};

}  // namespace platform
