// SPDX-License-Identifier: MIT
// UTF-8 text written to a console as UTF-16.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::windows {

bool is_console(HANDLE h);

// The bytes of a UTF-8 character that one write to a console began and the
// next one is to finish (at most three).
class Utf8Carry {
 public:
  // The UTF-16 of the characters of the bytes carried and text that are
  // whole; the bytes of a character that text leaves unfinished are carried
  // on to the next call.
  std::wstring take_whole(std::string_view text);
  bool empty() const { return bytes_.empty(); }

 private:
  std::string bytes_;
};

// The carry of standard output's console or of standard error's
// (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE): one for each stream, whichever
// part of the program writes to it.
Utf8Carry& standard_carry(DWORD which);

// Writes the characters of the bytes carried and text that are whole.
bool write_console(HANDLE console, Utf8Carry& carry, std::string_view text);

}  // namespace platform::windows
