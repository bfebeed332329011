// SPDX-License-Identifier: MIT
// The mends that have exactly one right outcome, as edits of a data file's
// bytes: for --fix and --diff and for the language server's quick fixes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lint/lint_check.h"

namespace lint {

struct Fix {
  std::string codes;   // the codes of the findings it mends, parted by blanks
  int line = 0;        // the line those findings stand at (their place)
  std::size_t begin = 0;  // the bytes of the file it replaces
  std::size_t end = 0;
  std::string bytes;   // what takes their place
  std::string what;    // what it does, in English
  bool mends(std::string_view code) const;
  // The code the fix is known by: the first of its codes.
  std::string first_code() const { return codes.substr(0, codes.find(' ')); }
};

// The fixes for a data file's bytes, given the report of its whole-file
// view: in the order of the file, none overlapping another. A file holding
// what would make its lines read otherwise than they look (a zero byte, the
// end-of-file byte, a carriage return inside a line, a line longer than the
// check reads at once) gets none.
std::vector<Fix> find_fixes(std::string_view bytes, const FileReport& whole);

// The bytes with the fixes made; every byte outside them stays.
std::string apply_fixes(std::string_view bytes, const std::vector<Fix>& fixes);

// A unified diff of two texts named name, with three lines of context; empty
// when they are the same. The lines are given as they are: the caller
// makes them fit for the output.
std::string unified_diff(std::string_view name, std::string_view before, std::string_view after);

}  // namespace lint
