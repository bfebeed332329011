// SPDX-License-Identifier: MIT
// A data file held in memory checked as a file on disk is: the text of an
// editor's buffer or of the standard input, in any encoding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lint/lint_check.h"

namespace lint {

// The bytes as a data file named name in the report, checked with a
// runner of its own on the calling thread (the whole-file view when
// whole). No log is written for it.
FileReport check_memory(std::string_view bytes, const std::string& name, bool whole = false);

// Where each character of a text stands, for positions in the editor's
// terms: per line, the start of every character and the line's end, as the
// byte in the Shift-JIS line and the unit in UTF-8 and UTF-16.
struct Column {
  int sjis = 0;
  int utf8 = 0;
  int utf16 = 0;
};
using LineColumns = std::vector<Column>;

// A Unicode text (UTF-8) as the file an editor would write in Shift-JIS.
struct ShiftJisText {
  std::string bytes;
  // A character that has no Shift-JIS form: a finding at its place. Its
  // bytes hold the full-width question mark in its stead.
  std::vector<Finding> unconvertible;
  std::vector<LineColumns> lines;  // one per line of the text
  std::vector<std::size_t> starts;  // where each line begins in bytes
};

// Converts exactly, character by character, as code page 932 has them. A
// byte that is not UTF-8 is kept as it is.
ShiftJisText shift_jis_from_utf8(std::string_view utf8);

// Shift-JIS bytes back to UTF-8, for text an editor takes in; a byte that
// forms no character is kept as it is.
std::string utf8_from_shift_jis(std::string_view sjis);

// The encodings standard input may come in.
enum class InputEncoding { Auto, ShiftJis, Utf8 };

// The check of a text that came in input encoding: UTF-8 is converted
// first, so that every length is counted in the Shift-JIS bytes the text
// would have, and its unconvertible characters are findings of their own.
// Auto takes a text that is valid UTF-8 and not valid Shift-JIS as UTF-8.
FileReport check_text(std::string_view bytes, InputEncoding encoding, const std::string& name, bool whole = false);

// True when the text would be taken as UTF-8 under encoding.
bool taken_as_utf8(std::string_view bytes, InputEncoding encoding);

// Adds the unconvertible characters' findings to a report of the text, in
// the order of the lines, each counted as an error.
void add_unconvertible(FileReport& report, const std::vector<Finding>& unconvertible);

}  // namespace lint
