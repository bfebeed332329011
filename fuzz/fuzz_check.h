// SPDX-License-Identifier: MIT
// A finding of a fuzz target: the broken expectation is printed and the
// process aborts, so libFuzzer keeps the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/screen.h"

#define FUZZ_CHECK(cond)                                                        \
  do {                                                                          \
    if (!(cond)) {                                                              \
      std::fprintf(stderr, "%s:%d: expectation failed: %s\n", __FILE__, __LINE__, \
                   #cond);                                                      \
      std::abort();                                                             \
    }                                                                           \
  } while (0)

// Every double-byte character stands whole in two cells of one row.
inline void check_pairs_whole(const platform::Screen& s) {
  using platform::Cell;
  using platform::Screen;
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int col = 1; col <= Screen::kCols; ++col) {
      const Cell::Part part = s.at(col, row).part;
      if (part == Cell::Part::Lead) FUZZ_CHECK(col < Screen::kCols && s.at(col + 1, row).part == Cell::Part::Trail);
      if (part == Cell::Part::Trail) FUZZ_CHECK(col > 1 && s.at(col - 1, row).part == Cell::Part::Lead);
    }
  }
}
