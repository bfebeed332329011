// SPDX-License-Identifier: MIT
// What each code judges, shown by --explain, by the language server's hover
// and in the tables of the README and the manual page, all from the table
// of kinds and the examples and fixes beside it here.
#pragma once

#include <string>
#include <string_view>

#include "lint/lint_codes.h"

namespace lint {

// What the table of kinds does not say: a line that has the finding, and
// whether --fix mends it (a fix with exactly one right outcome).
struct RuleDoc {
  std::string_view code;
  std::string_view example;  // UTF-8; "LINE: text", a line of a data file that has it
  bool fixable;
};

// The entry of a code, nullptr for a code no kind has.
const RuleDoc* doc_of(std::string_view code);
// The kind of a code, nullptr for none.
const Rule* rule_named(std::string_view code);

// The explanation of a code in UTF-8 (its severity, text, meaning, example
// and mend); empty for a code no kind has.
std::string explain_text(std::string_view code);

// The rows of the README's table of codes and the entries of the manual
// page's, one per kind in the order of the checks.
std::string readme_table();
std::string man_entries();

// The anchor of the README's table of codes, for links from an editor.
inline constexpr std::string_view kCodesAnchor = "finding-codes";

}  // namespace lint
