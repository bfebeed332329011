// SPDX-License-Identifier: MIT
// The way a text file's lines are read, taken one byte at a time just as it
// is stated: the reference the reader of platform/textfile.h is held
// against by the tests and the fuzz target.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class LineRule {
 public:
  // Nothing from the first byte 0x1A on belongs to the file.
  explicit LineRule(std::string_view content);

  // One line read with a buffer of size bytes (2 or more): the bytes stored,
  // without the zero byte after them, and whether a line was read at all.
  bool read(std::size_t size, std::string& stored);

 private:
  std::string_view rest_;
};

// The same lines in a file too large to be held in memory whole: carriage
// returns after the first line's text, which reading drops, take it past
// FileBytes::kBound bytes.
std::string past_memory_bound(std::string_view text);

}  // namespace platform
