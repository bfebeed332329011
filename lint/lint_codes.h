// SPDX-License-Identifier: MIT
// The kinds of finding: each with a stable code, its severity, its text and
// what it means, for the formats that tools read.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "lint/lint_check.h"

namespace lint {

// Where a finding of a kind is shown in the formats that need a line.
enum class Place {
  Own,           // the line the check gave it
  Line2,         // the data information line, where the problems are declared
  Line3,         // the unit count line
  FirstSurplus,  // the first line after the last declared record
  Line1,         // the file as a whole, shown at its first line
};

struct Rule {
  std::string_view code;     // E for errors, W for warnings; never reused for another kind
  bool warning;              // counts no error
  std::string_view message;  // the text (UTF-8) as the finding gives it, N for its number
  Place place;
  std::string_view meaning;  // in English
  std::string_view mend;     // in English
};

// Every kind, in the order of the checks.
std::span<const Rule> rules();

// The rule of the file that looks like UTF-8.
const Rule& utf8_rule();

// The rule of a character of an editor's text that has no Shift-JIS form.
const Rule& unconvertible_rule();

// The kind of a finding of the check, by its text; nullptr for a text no
// kind has.
const Rule* rule_of(const Finding& f);

// A finding's text for the formats that tools read, in the system's
// Shift-JIS bytes: the log's text without the blanks around it and without
// the "行" that followed the line number in the log.
std::string message_of(const Finding& f);

// Sets the place of every finding of a checked file, given the header
// lines (3 + the unit count) and the declared number of problems.
void place_findings(FileReport& report, int header_lines, int problems);

// The text of the warning for a file that looks like UTF-8, with the
// command that converts it, the path quoted for the shell.
std::string utf8_warning(const std::string& path);

// path quoted for a POSIX shell as one word that no program takes for an
// option.
std::string shell_quoted(const std::string& path);

}  // namespace lint
