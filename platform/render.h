// SPDX-License-Identifier: MIT
// Drawing the PC-98 screen on a host terminal: a function from the screen
// the terminal shows and the screen it is to show to the bytes that change
// the one into the other. It knows no terminal itself; the control strings
// come from the caller (terminfo on the host, plain ANSI in the tests).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/charset.h"
#include "platform/screen.h"

namespace platform {

// The control strings of one terminal.
struct TerminalCaps {
  std::function<std::string(int row, int col)> move;  // counted from 0
  std::function<std::string(int colour)> foreground;  // 0-7
  std::string clear;                                  // whole screen, cursor home
  std::string reset;                                  // normal attribute
  std::string reverse;
  std::string bell;
  std::string hide_cursor;
  std::string show_cursor;
};

// What is known of the terminal and the user's setting.
struct TerminalFacts {
  int rows = 24;
  int cols = 80;
  bool colour = true;  // false when the terminal has none or NO_COLOR is set
  // How the terminal draws glyphs of ambiguous East Asian width (box
  // drawing, "★"): two columns wide instead of one.
  bool ambiguous_wide = false;
  // The bottom right cell scrolls the screen when written (automatic margins
  // without the delayed wrap), so it is left alone.
  bool avoid_last_cell = false;
  std::string charset = "UTF-8";  // the locale's character set
};

// A glyph as the terminal's character set spells it.
struct Glyph {
  std::string bytes;
  bool ok = false;    // false when the character cannot be shown
  bool wide = false;  // two columns wide on every terminal
};

// True when the code point is drawn two columns wide on every terminal
// (East Asian Wide and Fullwidth characters).
bool always_wide(char32_t cp);

// The host cursor's place and look after a frame.
struct HostCursor {
  int col = 1;  // screen column and row, counted from 1
  int row = 1;
  bool operator==(const HostCursor&) const = default;
};

// True when the two screens look the same on a terminal: the same cells,
// no bell between them, the cursor shown or hidden alike.
bool same_view(const Screen& a, const Screen& b);

class Renderer {
 public:
  Renderer(TerminalFacts facts, TerminalCaps caps);

  // True when the character set can show Japanese text and the frame.
  bool can_show_japanese();

  // The bytes that bring the terminal from showing last to showing next,
  // with the host cursor left at cursor: only cells that differ are
  // written, and the bells rung since last. With whole, the terminal is
  // cleared first and next drawn whole.
  std::string frame(const Screen& last, const Screen& next, HostCursor cursor, bool whole = false);

  // The glyph for a double-byte character, or for a single byte.
  const Glyph& glyph(std::uint16_t code);

  // Stands for a byte that cannot be shown: one column, printable in every
  // character set, shown in the reverse of the cell's attribute.
  static constexpr char kPlaceholder = '?';

 private:
  struct Attr {
    int fg = -1;  // -1: the terminal's own colour
    bool reverse = false;
    bool operator==(const Attr&) const = default;
  };
  // UTF-8 text in the locale's character set; false when it has no such text.
  bool host_text(std::string_view utf8, std::string& out);
  Attr attr_of(int colour) const;
  void set_attr(Attr a);
  void move_to(int row, int col);
  void put(int row, int col, std::string_view bytes, int width);
  void draw_unit(int row, int col, const Cell& first, const Cell* second);

  TerminalFacts facts_;
  TerminalCaps caps_;
  Converter converter_;
  std::unordered_map<std::uint16_t, Glyph> glyphs_;

  // State of one frame being built.
  std::string out_;
  bool attr_known_ = false;
  Attr attr_{};
  int cur_row_ = -1;  // -1: not known
  int cur_col_ = -1;
};

}  // namespace platform
