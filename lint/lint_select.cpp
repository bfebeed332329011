// SPDX-License-Identifier: MIT
#include "lint/lint_select.h"

#include <algorithm>

#include "lint/lint_codes.h"
#include "platform/translate.h"

namespace lint {

namespace {

// Parses comma-separated code lists and filters a finished report by them. add_codes upper-cases
// and checks each word as it fills a list; Selection::reports then matches by plain,
// case-sensitive prefix, and apply_selection uses that to drop findings and recount the rest.
bool begins_any(std::string_view code, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return code.starts_with(p); });
}

bool known_prefix(std::string_view word) {
  if (utf8_rule().code.starts_with(word)) return true;
  const auto all = rules();
  return std::any_of(all.begin(), all.end(), [&](const Rule& r) { return r.code.starts_with(word); });
}

}  // namespace

bool Selection::reports(std::string_view code) const {
  return (select.empty() || begins_any(code, select)) && !begins_any(code, ignore);
}

std::string add_codes(std::string_view option, std::string_view value, std::vector<std::string>& list) {
  std::size_t start = 0;
  for (;;) {
    // With no comma left, find gives npos and min turns it into the end of value, which also ends
    // the loop below.
    const std::size_t comma = std::min(value.find(',', start), value.size());
    std::string word(value.substr(start, comma - start));
    for (char& c : word)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Catches an empty value and stray commas, as in "W3,,E5"; known_prefix would accept an empty
    // word, since every code starts with it.
    if (word.empty())
      return platform::fill(_("--%1$s takes finding codes or their beginnings, parted by commas, as --%1$s=W3,E502"),
                            {option});
    // Words accepted before a bad one stay in list, so an error can leave it partly filled.
    if (!known_prefix(word))
      return platform::fill(_("--%s: no finding code is or begins with '%s'"), {option, value.substr(start, comma - start)});
    list.push_back(std::move(word));
    if (comma == value.size()) return "";
    start = comma + 1;
  }
}

void apply_selection(FileReport& r, const Selection& sel) {
  if (sel.all()) return;
  bool dropped = false;
  // This alone sets dropped, so the counts are redone from findings even when none of those is
  // removed.
  if (r.not_shift_jis && !sel.reports(utf8_rule().code)) {
    r.utf8_ignored = true;
    dropped = true;
  }
  std::vector<Finding> kept;
  int errors = 0;
  int warnings = 0;
  for (Finding& f : r.findings) {
    const Rule* rule = rule_of(f);
    // A finding of no known kind has no code to select it by and is kept.
    if (rule && !sel.reports(rule->code)) {
      dropped = true;
      continue;
    }
    ++(f.warning ? warnings : errors);
    kept.push_back(std::move(f));
  }
  r.findings = std::move(kept);
  if (dropped) {
    r.errors = errors;
    r.warnings = warnings;
  }
}

}  // namespace lint
