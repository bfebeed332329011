// SPDX-License-Identifier: MIT
// Which kinds of finding a run reports: --select and --ignore.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lint/lint_check.h"

namespace lint {

// Codes and prefixes of codes (W, E7, E502). A finding is reported when its
// code begins with one of select (every finding, when select is empty) and
// with none of ignore.
struct Selection {
  std::vector<std::string> select;
  std::vector<std::string> ignore;
  bool all() const { return select.empty() && ignore.empty(); }
  bool reports(std::string_view code) const;
};

// Adds the comma-separated codes of an option's value to list; each must be
// a known code or the beginning of one, in either case. Empty on success,
// else the message of the usage error, which names the word.
std::string add_codes(std::string_view option, std::string_view value, std::vector<std::string>& list);

// Takes out of the report the findings the selection does not report. When
// some are taken out, the file's error and warning counts become the
// numbers of the findings left of each severity; with every finding left
// they stay the check's own (which counts several findings on one line
// once).
void apply_selection(FileReport& report, const Selection& selection);

}  // namespace lint
