// SPDX-License-Identifier: MIT
#include "lint/lint_explain.h"

#include <array>

namespace lint {

namespace {

// Each example is one line of a data file that has the finding, led by its
// line number; "…" stands for text left out.
constexpr RuleDoc kDocs[] = {
    {"E101", "1: このコメント行は全角で三十五文字を超えているので六十八バイトに収まりません。長すぎます", false},
    {"E102", "2: 英単語 テスト 20", false},
    {"E103", "2: 中学二年英単語テスト問題集 20", false},
    {"E104", "2: 英単語 700", false},
    {"E201", "3: 2 units", false},
    {"E202", "3: ２", true},
    {"E203", "3: 13", false},
    {"E204", "4: unit one", false},
    {"E205", "4: 第一単元動物の名前と数", false},
    {"E206", "3: 2 (with one unit name line after it)", false},
    {"E301", "2: 英単語 20 (the file holds 18 records)", true},
    {"E302", "2: 英単語 １８ (the file holds 18 records)", true},
    {"E303", "2: 英単語 20 (the file holds 18 records)", true},
    {"W301", "96: (an empty line after the last record)", true},
    {"W302", "96: (an empty line after the last record)", true},
    {"E401", "6: 0", false},
    {"E402", "6: ０ １", true},
    {"E403", "6: 0 3", false},
    {"E501", "7: （全角で三十五文字を超える設問は六十八バイトに収まらず長すぎるので短く書いて下さい）", false},
    {"E502", "7: (an empty question line)", false},
    {"E601", "8: apple orange (in a key-in record)", false},
    {"E602", "8: (choices of more than 90 bytes)", false},
    {"E603", "8: (an empty choices line in a choice record)", false},
    {"E604", "8: a b c d e f g h i j k l m n o", false},
    {"E605", "8: apple strawberry-and-cream-cake", false},
    {"E606", "9: This is an @orange . (choices: apple banana)", false},
    {"E701", "9: (an answer line of more than 68 bytes in a choice record)", false},
    {"E702", "9: (an empty answer line in a choice record)", false},
    {"E703", "9: This is an @ .", false},
    {"E704", "9: @a @b @c @d @e @f @g @h @i @j @k @l @m", false},
    {"E705", "9: This is an apple .", false},
    {"E711", "9: (an answer line of more than 68 bytes in a key-in record)", false},
    {"E712", "9: (an empty answer line in a key-in record)", false},
    {"E713", "9: I have a @pen2 .", false},
    {"E714", "9: @a @b @c @d @e @f @g @h @i @j @k @l @m", false},
    {"E715", "9: I have a pen .", false},
    {"E716", "9: I have a @ペン .", false},
    {"E721", "9: one two three four five six seven eight nine ten eleven twelve thirteen fourteen .", false},
    {"E722", "9: (a sentence answer line of more than 68 bytes)", false},
    {"E723", "9: I have a pen.", true},
    {"E801", "10: (an explanation line of more than 68 bytes)", false},
    {"W001", "(any file saved as UTF-8 with Japanese text)", false},
    {"E011", "7: 😀 は何ですか (in an editor's buffer)", false},
};

std::string_view severity(const Rule& r) { return r.warning ? "warning" : "error"; }

// Text for roff: a backslash and a hyphen escaped, as the page's others.
std::string roff(std::string_view s) {
  // Going byte by byte is enough for UTF-8 text: no byte of a multi-byte character equals a
  // backslash or a hyphen. "key-in" comes out as "key\-in".
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

// Every kind: those of the check, then the two about the text as a whole.
template <typename F>
void each_rule(F&& f) {
  // The order of these calls is also that of the README's rows and the manual's entries. There is
  // no early stop: the callback sees every kind, even after a match.
  for (const Rule& r : rules()) f(r);
  f(utf8_rule());
  f(unconvertible_rule());
}

}  // namespace

// Searches the table from the top and hands out a pointer into it, valid for the whole run and not
// the caller's to free. Callers test for nullptr before they read the example or the fixable flag.
const RuleDoc* doc_of(std::string_view code) {
  for (const RuleDoc& d : kDocs)
    if (d.code == code) return &d;
  return nullptr;
}

const Rule* rule_named(std::string_view code) {
  const Rule* found = nullptr;
  // The rule must come in by reference: with a copy, found would point at an object gone when the
  // lambda returns.
  each_rule([&](const Rule& r) {
    if (r.code == code) found = &r;
  });
  return found;
}

// The kind gives severity, message, meaning and mend; the entry beside it gives the example and
// decides on the --fix line. A kind lacking an entry is still explained, without those two parts.
// E202, marked fixable, gets both, E201 the example alone.
std::string explain_text(std::string_view code) {
  const Rule* r = rule_named(code);
  if (!r) return {};
  const RuleDoc* d = doc_of(code);
  std::string out = std::string(r->code) + " (" + std::string(severity(*r)) + "): " + std::string(r->message) + "\n\n";
  out += std::string(r->meaning) + "\n\n";
  if (d) out += "Example:\n    " + std::string(d->example) + "\n\n";
  out += "Mend: " + std::string(r->mend) + "\n";
  if (d && d->fixable) out += "eck-lint --fix mends it where exactly one mend is right.\n";
  return out;
}

std::string readme_table() {
  // The texts go into the cells unescaped, so they must hold no '|' and no line break, either of
  // which would split the row.
  std::string out = "| code | severity | message | meaning and mend | fix |\n|---|---|---|---|---|\n";
  each_rule([&](const Rule& r) {
    const RuleDoc* d = doc_of(r.code);
    out += "| " + std::string(r.code) + " | " + std::string(severity(r)) + " | " + std::string(r.message) + " | " +
           std::string(r.meaning) + " " + std::string(r.mend) + " | " + (d && d->fixable ? "yes" : "") + " |\n";
  });
  return out;
}

// In each entry .TP makes the next line the tag, .BR sets the code bold and the quoted severity
// roman, the quotes keeping its leading blank, and .br stops message, meaning and mend from being
// filled into one paragraph.
std::string man_entries() {
  std::string out;
  each_rule([&](const Rule& r) {
    const RuleDoc* d = doc_of(r.code);
    out += ".TP\n.BR " + std::string(r.code) + " \" (" + std::string(severity(r)) + ")\"\n" + roff(r.message) +
           "\n.br\n" + roff(r.meaning) + "\n.br\n" + roff(r.mend) + "\n";
    // This text does not pass through roff(), so its hyphens are escaped by hand.
    if (d && d->fixable) out += ".br\nFixed by \\-\\-fix where exactly one mend is right.\n";
  });
  return out;
}

}  // namespace lint
