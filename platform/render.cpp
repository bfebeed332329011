// SPDX-License-Identifier: MIT
#include "platform/render.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/charset.h"
#include "platform/sjis.h"

namespace platform {

namespace {

// The PC-98 frame pieces, each two cells wide. Drawn two columns per piece
// where box drawing glyphs take one column: the corner or edge glyph in the
// first column and, where the frame goes on to the right, a horizontal
// stroke in the second, so that the left and right edges both stand in the
// piece's first column and the frame closes.
struct FramePiece {
  std::uint16_t code;
  const char* glyph;  // UTF-8
  bool joins_right;
  char fallback;  // where the character set has no box drawing
};
constexpr std::array<FramePiece, 6> kFrame{{
    {0x86a2, "─", true, '-'},
    {0x86a4, "│", false, '|'},
    {0x86ae, "┌", true, '+'},
    {0x86b2, "┐", false, '+'},
    {0x86b6, "└", true, '+'},
    {0x86ba, "┘", false, '+'},
}};
constexpr const char* kHorizontal = "─";

const FramePiece* frame_piece(std::uint16_t code) {
  for (const auto& p : kFrame)
    if (p.code == code) return &p;
  return nullptr;
}

}  // namespace

bool always_wide(char32_t cp) {
  static constexpr std::pair<char32_t, char32_t> kWide[] = {
      {0x1100, 0x115f}, {0x2e80, 0x303e},   {0x3041, 0x33ff},   {0x3400, 0x4dbf}, {0x4e00, 0x9fff},
      {0xa000, 0xa4cf}, {0xac00, 0xd7a3},   {0xf900, 0xfaff},   {0xfe30, 0xfe4f}, {0xff00, 0xff60},
      {0xffe0, 0xffe6}, {0x20000, 0x2fffd}, {0x30000, 0x3fffd},
  };
  for (const auto& [lo, hi] : kWide)
    if (cp >= lo && cp <= hi) return true;
  return false;
}

bool same_view(const Screen& a, const Screen& b) {
  return a.bells == b.bells && a.cursor_hidden == b.cursor_hidden && a.same_cells(b);
}

Renderer::Renderer(TerminalFacts facts, TerminalCaps caps)
    : facts_(std::move(facts)), caps_(std::move(caps)), converter_(facts_.charset) {}

const Glyph& Renderer::glyph(std::uint16_t code) {
  if (auto it = glyphs_.find(code); it != glyphs_.end()) return it->second;
  Glyph g;
  std::string sjis;
  if (code > 0xff) sjis.push_back(static_cast<char>(code >> 8));
  sjis.push_back(static_cast<char>(code & 0xff));
  const std::optional<char32_t> cp = converter_.cp932_char(sjis);
  if (cp && *cp != 0 && !is_control(*cp)) {
    std::string utf8;
    utf8_append(utf8, *cp);
    g.wide = always_wide(*cp);
    g.ok = host_text(utf8, g.bytes);
  }
  return glyphs_.emplace(code, std::move(g)).first->second;
}

bool Renderer::host_text(std::string_view utf8, std::string& out) {
  std::optional<std::string> text = converter_.utf8_to_output(utf8);
  if (!text) return false;
  out = std::move(*text);
  return true;
}

bool Renderer::can_show_japanese() {
  // Kana and a kanji, and the box drawing the frame is made of.
  if (!glyph(0x82a0).ok || !glyph(0x955c).ok) return false;
  std::string out;
  return host_text(kHorizontal, out);
}

Renderer::Attr Renderer::attr_of(int colour) const {
  Attr a;
  if (colour >= 10 && colour <= 17) {
    a.reverse = true;
    if (facts_.colour) a.fg = colour - 10;
  } else if (colour >= 0 && colour <= 6 && facts_.colour) {
    a.fg = colour;
  }
  return a;
}

void Renderer::set_attr(Attr a) {
  if (attr_known_ && a == attr_) return;
  out_ += caps_.reset;
  if (a.fg >= 0 && caps_.foreground) out_ += caps_.foreground(a.fg);
  if (a.reverse) out_ += caps_.reverse;
  attr_ = a;
  attr_known_ = true;
}

void Renderer::move_to(int row, int col) {
  if (row == cur_row_ && col == cur_col_) return;
  out_ += caps_.move(row - 1, col - 1);
  cur_row_ = row;
  cur_col_ = col;
}

// Writes a glyph at a screen position. A glyph whose width the terminal
// decides for itself (width 0 here) leaves the cursor's place unknown, so
// the next output moves it explicitly: a row never shifts, however the
// terminal draws the glyph.
void Renderer::put(int row, int col, std::string_view bytes, int width) {
  move_to(row, col);
  out_ += bytes;
  if (width > 0 && col + width <= facts_.cols) {
    cur_col_ = col + width;
  } else {  // unknown width, or a write into the last column, which may wrap
    cur_row_ = cur_col_ = -1;
  }
}

void Renderer::draw_unit(int row, int col, const Cell& first, const Cell* second) {
  const Attr attr = attr_of(first.colour);
  Attr odd = attr;
  odd.reverse = !odd.reverse;
  const std::string_view placeholder(&kPlaceholder, 1);

  if (!second) {
    const unsigned char b = first.byte;
    if (b >= 0x20 && b < 0x7f) {
      set_attr(attr);
      put(row, col, std::string_view(reinterpret_cast<const char*>(&first.byte), 1), 1);
      return;
    }
    const Glyph* g = (b >= 0x80 && is_sjis_single(b)) ? &glyph(b) : nullptr;  // half-width katakana
    if (g && g->ok) {
      set_attr(attr);
      put(row, col, g->bytes, 1);
    } else {
      set_attr(odd);
      put(row, col, placeholder, 1);
    }
    return;
  }

  const auto code = static_cast<std::uint16_t>(first.byte << 8 | second->byte);
  if (const FramePiece* piece = frame_piece(code)) {
    set_attr(attr);
    std::string g, h;
    const bool boxes = host_text(piece->glyph, g) && host_text(kHorizontal, h);
    if (!boxes) {
      g.assign(1, piece->fallback);
      h.assign(1, '-');
    }
    if (!piece->joins_right) h.assign(1, ' ');
    if (facts_.ambiguous_wide && boxes) {
      put(row, col + 1, " ", 1);
      put(row, col, g, 0);
    } else {
      put(row, col, g, boxes ? 0 : 1);
      put(row, col + 1, h, boxes ? 0 : 1);
    }
    return;
  }

  const Glyph& g = glyph(code);
  if (!g.ok) {
    set_attr(odd);
    put(row, col, placeholder, 1);
    put(row, col + 1, placeholder, 1);
    return;
  }
  set_attr(attr);
  if (g.wide) {
    put(row, col, g.bytes, 2);
  } else {
    // One column or two, as the terminal likes: the blank second column is
    // written first and covered where the glyph turns out wide.
    put(row, col + 1, " ", 1);
    put(row, col, g.bytes, 0);
  }
}

std::string Renderer::frame(const Screen& last, const Screen& next, HostCursor cursor, bool whole) {
  out_.clear();
  if (whole) {
    attr_known_ = false;
    set_attr(Attr{});
    out_ += caps_.clear;
    cur_row_ = 1;
    cur_col_ = 1;
  }
  const Cell blank{};
  const int rows = std::min(Screen::kRows, facts_.rows);
  const int cols = std::min(Screen::kCols, facts_.cols);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= cols;) {
      const Cell& a = next.at(col, row);
      const bool pair = a.part == Cell::Part::Lead && col < Screen::kCols &&
                        next.at(col + 1, row).part == Cell::Part::Trail;
      const int width = pair ? 2 : 1;
      bool changed = false;
      for (int c = col; c < col + width; ++c)
        changed |= whole ? !(next.at(c, row) == blank) : !(next.at(c, row) == last.at(c, row));
      const bool fits = col + width - 1 <= cols;
      const bool last_cell = facts_.avoid_last_cell && row == facts_.rows && col + width - 1 == facts_.cols;
      if (changed && fits && !last_cell) draw_unit(row, col, a, pair ? &next.at(col + 1, row) : nullptr);
      col += width;
    }
  }

  if (whole || next.cursor_hidden != last.cursor_hidden)
    out_ += next.cursor_hidden ? caps_.hide_cursor : caps_.show_cursor;
  for (int i = last.bells; i < next.bells; ++i) out_ += caps_.bell;
  move_to(std::clamp(cursor.row, 1, std::min(Screen::kRows, facts_.rows)),
          std::clamp(cursor.col, 1, std::min(Screen::kCols, facts_.cols)));
  return std::move(out_);
}

}  // namespace platform
