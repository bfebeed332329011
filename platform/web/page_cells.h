// SPDX-License-Identifier: MIT
// The screen as the page draws it: one word per cell, saying what the cell
// shows. The same words are made from a screen of any host, so a test can
// say what the page must show for a screen it did not draw.
#pragma once

#include <array>
#include <cstdint>

#include "platform/charset.h"
#include "platform/screen.h"

namespace platform {

// Bits of a cell word.
//   0-20   the code point shown (0 in the second cell of a pair)
//   21-23  the frame piece the pair is, 0 for none (see kFramePieces)
//   24-28  the colour number of the cell
//   29     the first cell of a pair: what it shows takes two cells
//   30     a byte that cannot be shown: a placeholder in the reverse colours
//   31     the second cell of a pair, covered by the first
inline constexpr std::uint32_t kCellCodeMask = 0x1FFFFF;
inline constexpr int kCellFrameShift = 21;
inline constexpr int kCellColourShift = 24;
inline constexpr std::uint32_t kCellWide = 1u << 29;
inline constexpr std::uint32_t kCellPlaceholder = 1u << 30;
inline constexpr std::uint32_t kCellCovered = 1u << 31;

// The frame pieces, each a double-byte character two cells wide, in the
// order of their numbers from 1: horizontal, vertical, and the corners top
// left, top right, bottom left, bottom right.
inline constexpr std::array<std::uint16_t, 6> kFramePieces{0x86a2, 0x86a4, 0x86ae, 0x86b2, 0x86b6, 0x86ba};

using PageCells = std::array<std::uint32_t, Screen::kCols * Screen::kRows>;

// The words of every cell, row by row. The converter turns the cells' bytes
// into the characters shown.
void page_cells(const Screen& screen, Converter& converter, PageCells& out);

}  // namespace platform
