// SPDX-License-Identifier: MIT
// The console stream, the screen model and the host mapping over arbitrary
// bytes. The bytes are written in pieces of varying size, with cursor moves
// (in range and out of it) and clears between them, and the screen is drawn
// for a host terminal after each few pieces. Whatever the bytes, the model
// keeps every double-byte character whole in two cells, what reaches the
// terminal holds no control byte but the renderer's own control strings,
// and a terminal fed with it shows every character in its own columns.
#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/charset.h"
#include "platform/render.h"
#include "platform/screen.h"
#include "platform/ansi_caps.h"

namespace {

using platform::ansi_caps;
using platform::Cell;
using platform::Screen;

bool digit(char c) { return c >= '0' && c <= '9'; }

// Length of the control string that starts at s[0] (an ESC), or 0 when it is
// none of the caps above.
std::size_t control_string(std::string_view s) {
  for (std::string_view fixed : {"\x1b[H", "\x1b[2J", "\x1b[0m", "\x1b[7m", "\x1b[?25l", "\x1b[?25h"})
    if (s.starts_with(fixed)) return fixed.size();
  if (s.size() >= 5 && s.starts_with("\x1b[3") && s[3] >= '0' && s[3] <= '7' && s[4] == 'm') return 5;
  // ESC [ row ; col H
  std::size_t i = 2;
  if (!s.starts_with("\x1b[")) return 0;
  std::size_t from = i;
  while (i < s.size() && digit(s[i])) ++i;
  if (i == from || i >= s.size() || s[i] != ';') return 0;
  from = ++i;
  while (i < s.size() && digit(s[i])) ++i;
  if (i == from || i >= s.size() || s[i] != 'H') return 0;
  return i + 1;
}

// What goes to the terminal: control strings of the caps only, bells no
// more than were rung, and, in UTF-8, well-formed text without C1 controls.
void check_output(std::string_view out, bool utf8, int bells) {
  int rung = 0;
  for (std::size_t i = 0; i < out.size();) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b == 0x1b) {
      const std::size_t n = control_string(out.substr(i));
      FUZZ_CHECK(n > 0);
      i += n;
      continue;
    }
    if (b == 0x07) {
      ++rung;
      ++i;
      continue;
    }
    FUZZ_CHECK(b >= 0x20 && b != 0x7f);
    if (utf8 && b >= 0x80) {
      char32_t cp = 0;
      const std::size_t n = platform::utf8_decode(out.substr(i), cp);
      FUZZ_CHECK(n > 0);
      FUZZ_CHECK(!platform::is_control(cp));
      i += n;
      continue;
    }
    ++i;
  }
  FUZZ_CHECK(rung <= bells);
}

// A terminal as the renderer meets it: a grid of glyphs where a wide glyph
// takes two columns and writing over either half of one blanks the other,
// text written past the last column wraps to the next row, and glyphs of
// ambiguous East Asian width take one or two columns as the terminal is set.
// It takes exactly the control strings of ansi_caps.
class Terminal {
 public:
  Terminal(int rows, int cols, bool ambiguous_wide)
      : rows_(rows), cols_(cols), ambiguous_wide_(ambiguous_wide), grid_(rows * cols, U' ') {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }

  void feed(std::string_view out) {
    for (std::size_t i = 0; i < out.size();) {
      const auto b = static_cast<unsigned char>(out[i]);
      if (b == 0x1b) {
        const std::size_t n = control_string(out.substr(i));
        apply(out.substr(i, n));
        i += n;
      } else if (b == 0x07) {
        ++i;
      } else {
        char32_t cp = 0;
        const std::size_t n = std::max<std::size_t>(platform::utf8_decode(out.substr(i), cp), 1);
        print(cp);
        i += n;
      }
    }
  }

  // The glyph shown at a cell, counted from 1; 0 for the right half of a
  // wide glyph.
  char32_t at(int row, int col) const { return grid_[(row - 1) * cols_ + (col - 1)]; }

 private:
  static constexpr char32_t kRightHalf = 0;

  char32_t& cell(int row, int col) { return grid_[(row - 1) * cols_ + (col - 1)]; }

  int width(char32_t cp) const {
    if (cp < 0x80) return 1;
    const int w = ::wcwidth(static_cast<wchar_t>(cp));
    if (w == 2) return 2;
    const bool halfwidth_kana = cp >= 0xff61 && cp <= 0xff9f;
    return (!halfwidth_kana && ambiguous_wide_) ? 2 : 1;
  }

  void blank_halves(int col) {
    if (col < 1 || col > cols_) return;
    if (cell(row_, col) == kRightHalf && col > 1) cell(row_, col - 1) = U' ';
    if (col < cols_ && cell(row_, col + 1) == kRightHalf) cell(row_, col + 1) = U' ';
    cell(row_, col) = U' ';
  }

  void print(char32_t cp) {
    const int w = width(cp);
    if (col_ + w - 1 > cols_) {  // automatic margins: on to the next row
      col_ = 1;
      if (row_ < rows_) ++row_;
    }
    for (int k = 0; k < w; ++k) blank_halves(col_ + k);
    cell(row_, col_) = cp;
    if (w == 2) cell(row_, col_ + 1) = kRightHalf;
    col_ += w;
  }

  void apply(std::string_view seq) {
    if (seq == "\x1b[2J") {
      std::fill(grid_.begin(), grid_.end(), U' ');
    } else if (seq == "\x1b[H") {
      row_ = col_ = 1;
    } else if (seq.back() == 'H') {
      const std::size_t semi = seq.find(';');
      row_ = std::clamp(std::atoi(std::string(seq.substr(2, semi - 2)).c_str()), 1, rows_);
      col_ = std::clamp(std::atoi(std::string(seq.substr(semi + 1)).c_str()), 1, cols_);
    }
  }

  int rows_, cols_;
  bool ambiguous_wide_;
  std::vector<char32_t> grid_;
  int row_ = 1, col_ = 1;
};

// What the terminal shows against the screen: every printable ASCII cell at
// its own column, so that no double-byte character before it has shifted
// the row.
void check_shown(const Terminal& term, const Screen& s, const platform::TerminalFacts& facts) {
  for (int row = 1; row <= std::min(Screen::kRows, facts.rows); ++row)
    for (int col = 1; col <= std::min(Screen::kCols, facts.cols); ++col) {
      if (facts.avoid_last_cell && row == facts.rows && col == facts.cols) continue;
      const Cell& c = s.at(col, row);
      if (c.part == Cell::Part::Single && c.byte > 0x20 && c.byte < 0x7f) FUZZ_CHECK(term.at(row, col) == c.byte);
    }
}

// Every double-byte character stands whole, and every cell holds a colour
// of the console.
void check_screen(const Screen& s) {
  check_pairs_whole(s);
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int col = 1; col <= Screen::kCols; ++col) {
      const int c = s.at(col, row).colour;
      FUZZ_CHECK(c <= 7 || (c >= 10 && c <= 17));
    }
  FUZZ_CHECK(s.bells >= 0);
}

// A small generator that turns the first bytes into the shape of the run.
struct Shape {
  std::uint32_t state;
  std::uint32_t next() {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t setup = data[0];
  Shape shape{data[1] * 2654435761u + 1};
  std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  static const char* const kCharsets[] = {"UTF-8", "EUC-JP", "SHIFT_JIS", "UTF-8"};
  platform::TerminalFacts facts;
  facts.ambiguous_wide = setup & 1;
  facts.colour = setup & 2;
  facts.avoid_last_cell = setup & 4;
  facts.charset = kCharsets[(setup >> 3) & 3];
  facts.rows = (setup & 0x20) ? 25 : 24;
  facts.cols = (setup & 0x40) ? 132 : 80;
  const bool utf8 = facts.charset == "UTF-8";
  platform::Renderer renderer(facts, ansi_caps());
  Terminal term(facts.rows, facts.cols, facts.ambiguous_wide);

  platform::ScreenConsole console;
  Screen shown;  // what the terminal shows
  bool first = true;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::uint32_t r = shape.next();
    const std::size_t n = 1 + r % 23;
    console.write(bytes.substr(pos, n));
    pos += n;
    switch ((r >> 5) % 16) {
      case 0:
        console.gotoxy(static_cast<int>(shape.next() % 90) - 4, static_cast<int>(shape.next() % 32) - 3);
        break;
      case 1:
        console.gotoxy(1 + shape.next() % Screen::kCols, 1 + shape.next() % Screen::kRows);
        break;
      case 2:
        if (shape.next() % 8 == 0) console.clrscr();
        break;
      case 3:
      case 4: {
        const Screen& next = console.screen();
        check_screen(next);
        const platform::HostCursor cursor{next.cursor_x, next.cursor_y};
        const std::string out = renderer.frame(shown, next, cursor, first || shape.next() % 16 == 0);
        check_output(out, utf8, next.bells - shown.bells);
        if (utf8) {
          term.feed(out);
          check_shown(term, next, facts);
        }
        shown = next;
        first = false;
        break;
      }
      default:
        break;
    }
  }
  const Screen& last = console.screen();
  check_screen(last);
  const std::string out = renderer.frame(shown, last, {last.cursor_x, last.cursor_y}, first);
  check_output(out, utf8, last.bells - shown.bells);
  if (utf8) {
    term.feed(out);
    check_shown(term, last, facts);
  }
  return 0;
}
