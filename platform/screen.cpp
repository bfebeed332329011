// SPDX-License-Identifier: MIT
#include "platform/screen.h"

#include <algorithm>

#include "platform/sjis.h"

namespace platform {

namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;
// An escape sequence longer than this is not one the console knows; it is
// dropped rather than kept waiting for its end.
constexpr std::size_t kMaxSequence = 16;

}  // namespace

const Cell& Screen::at(int col, int row) const {
  col = std::clamp(col, 1, kCols);
  row = std::clamp(row, 1, kRows);
  return cells_[(row - 1) * kCols + (col - 1)];
}

Cell& Screen::at(int col, int row) {
  return const_cast<Cell&>(static_cast<const Screen&>(*this).at(col, row));
}

std::string Screen::text(int row, int col, int n) const {
  std::string out;
  if (row < 1 || row > kRows) return out;
  for (int c = std::max(col, 1); c < col + n && c <= kCols; ++c)
    out.push_back(static_cast<char>(at(c, row).byte));
  return out;
}

void Screen::set(int col, int row, Cell cell) {
  Cell& old = at(col, row);
  if (old == cell) return;
  old = cell;
  ++revision_;
}

void Screen::clear() {
  cells_.fill(Cell{});
  ++revision_;
  cursor_x = 1;
  cursor_y = 1;
}

// Blanks the other half of a double-byte character whose one half is about
// to be overwritten, so that no half character is left on the screen.
void Screen::break_pair(int col, int row) {
  const Cell& cell = at(col, row);
  const int other = cell.part == Cell::Part::Lead ? col + 1 : cell.part == Cell::Part::Trail ? col - 1 : 0;
  if (other < 1 || other > kCols) return;
  set(other, row, Cell{' ', at(other, row).colour, Cell::Part::Single});
}

void Screen::put(unsigned char byte) {
  const int col = cursor_x;
  const int row = cursor_y;
  if (cursor_x <= kCols) ++cursor_x;
  if (col < 1 || col > kCols || row < 1 || row > kRows) return;
  break_pair(col, row);
  set(col, row, Cell{byte, static_cast<std::uint8_t>(attribute), Cell::Part::Single});
}

void Screen::put_pair(unsigned char lead, unsigned char trail) {
  const int col = cursor_x;
  const int row = cursor_y;
  cursor_x = std::min(cursor_x + 2, kCols + 1);
  // A character that does not fit whole on the row is clipped whole.
  if (col < 1 || col + 1 > kCols || row < 1 || row > kRows) return;
  break_pair(col, row);
  break_pair(col + 1, row);
  const auto colour = static_cast<std::uint8_t>(attribute);
  set(col, row, Cell{lead, colour, Cell::Part::Lead});
  set(col + 1, row, Cell{trail, colour, Cell::Part::Trail});
}

void ScreenConsole::write(std::string_view bytes) {
  std::string joined;
  if (!pending_.empty()) {
    joined = std::move(pending_);
    pending_.clear();
    joined.append(bytes);
    bytes = joined;
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == kEsc) {
      const std::size_t used = sequence(bytes.substr(i));
      if (used == 0) {  // cut short: the rest comes with the next write
        pending_.assign(bytes.substr(i));
        return;
      }
      i += used;
    } else if (b == kBel) {
      ++screen_.bells;
      ++i;
    } else if (is_sjis_lead(b)) {
      if (i + 1 == bytes.size()) {
        pending_.assign(1, static_cast<char>(b));
        return;
      }
      const auto t = static_cast<unsigned char>(bytes[i + 1]);
      if (is_sjis_trail(t)) {
        screen_.put_pair(b, t);
        i += 2;
      } else {  // a lone lead byte stands in its own cell
        screen_.put(b);
        ++i;
      }
    } else {
      screen_.put(b);
      ++i;
    }
  }
}

void ScreenConsole::write_text(std::string_view bytes) {
  settle();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const auto t = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    if (is_sjis_lead(b) && is_sjis_trail(t)) {
      screen_.put_pair(b, t);
      ++i;
    } else {
      screen_.put(b);
    }
  }
}

// Interprets the escape sequence at the start of s and returns the bytes it
// took, or 0 when s ends before the sequence does.
std::size_t ScreenConsole::sequence(std::string_view s) {
  if (s.size() < 2) return 0;
  if (s[1] != '[') return 1;  // not a sequence this console knows: the ESC alone is dropped
  std::size_t end = 2;
  while (end < s.size() && end < kMaxSequence) {
    const auto b = static_cast<unsigned char>(s[end]);
    if (b >= 0x40 && b <= 0x7e) break;
    if (b < 0x20 || b > 0x3f) return end;  // broken off: dropped up to here
    ++end;
  }
  if (end == kMaxSequence) return end;
  if (end == s.size()) return 0;
  apply(s.substr(2, end - 2), s[end]);
  return end + 1;
}

void ScreenConsole::apply(std::string_view params, char final) {
  Screen& s = screen_;
  if (final == 'm') {
    if (params.empty() || params == "0") {
      s.attribute = 7;
    } else if (params.size() == 2 && (params[0] == '3' || params[0] == '4') && params[1] >= '0' &&
               params[1] <= '7') {
      const int n = params[1] - '0';
      s.attribute = params[0] == '3' ? (n == 7 ? 7 : n) : 10 + n;
    }
  } else if (final == 'J' && params == "2") {
    s.clear();
  } else if (params == ">3" && final == 'l') {
    s.lines25 = true;
  } else if (params == ">5" && (final == 'h' || final == 'l')) {
    s.cursor_hidden = final == 'h';
  } else if (params == ">1" && (final == 'h' || final == 'l')) {
    s.fkey_line_hidden = final == 'h';
  }
}

// A lead byte held back for its trail byte stands alone once the cursor
// moves away from it.
void ScreenConsole::settle() {
  if (pending_.size() == 1 && is_sjis_lead(static_cast<unsigned char>(pending_[0]))) {
    screen_.put(static_cast<unsigned char>(pending_[0]));
    pending_.clear();
  }
}

void ScreenConsole::gotoxy(int x, int y) {
  settle();
  screen_.cursor_x = std::clamp(x, 0, Screen::kCols + 1);
  screen_.cursor_y = std::clamp(y, 0, Screen::kRows + 1);
}

void ScreenConsole::clrscr() {
  settle();
  screen_.clear();
}

}  // namespace platform
