// SPDX-License-Identifier: MIT
#include "platform/web/page_cells.h"

#include <algorithm>
#include <string>

#include "platform/sjis.h"

namespace platform {

namespace {

// The box drawing character that stands for a frame piece in the page's
// text, so that the frame reads and copies as a frame.
constexpr std::array<char32_t, 6> kFrameText{U'─', U'│', U'┌', U'┐', U'└', U'┘'};

std::uint32_t word(char32_t cp, int colour) {
  return (cp & kCellCodeMask) | static_cast<std::uint32_t>(colour & 0x1F) << kCellColourShift;
}

// The character a cell's bytes stand for, or none when it cannot be shown:
// a control, a byte that is no character.
std::optional<char32_t> shown(Converter& converter, std::string_view sjis) {
  const std::optional<char32_t> cp = converter.cp932_char(sjis);
  if (!cp || *cp == 0 || is_control(*cp)) return std::nullopt;
  return cp;
}

}  // namespace

void page_cells(const Screen& screen, Converter& converter, PageCells& out) {
  const std::uint32_t placeholder = '?' | kCellPlaceholder;
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::uint32_t* line = out.data() + (row - 1) * Screen::kCols;
    for (int col = 1; col <= Screen::kCols;) {
      const Cell& a = screen.at(col, row);
      const bool pair =
          a.part == Cell::Part::Lead && col < Screen::kCols && screen.at(col + 1, row).part == Cell::Part::Trail;
      if (!pair) {
        const unsigned char b = a.byte;
        std::optional<char32_t> cp;
        if (b >= 0x20 && b < 0x7f)
          cp = b;
        else if (b >= 0x80 && is_sjis_single(b))  // half-width katakana
          cp = shown(converter, std::string(1, static_cast<char>(b)));
        line[col - 1] = cp ? word(*cp, a.colour) : placeholder | word(0, a.colour);
        ++col;
        continue;
      }
      const Cell& b = screen.at(col + 1, row);
      const auto code = static_cast<std::uint16_t>(a.byte << 8 | b.byte);
      const auto* piece = std::find(kFramePieces.begin(), kFramePieces.end(), code);
      std::uint32_t first = 0;
      if (piece != kFramePieces.end()) {
        const auto n = static_cast<std::size_t>(piece - kFramePieces.begin());
        first = word(kFrameText[n], a.colour) | static_cast<std::uint32_t>(n + 1) << kCellFrameShift | kCellWide;
      } else if (const auto cp = shown(converter, std::string{static_cast<char>(a.byte), static_cast<char>(b.byte)})) {
        first = word(*cp, a.colour) | kCellWide;
      }
      if (first == 0) {  // a pair that is no character: two placeholders
        line[col - 1] = placeholder | word(0, a.colour);
        line[col] = placeholder | word(0, b.colour);
      } else {
        line[col - 1] = first;
        line[col] = kCellCovered | word(0, b.colour);
      }
      col += 2;
    }
  }
}

}  // namespace platform
