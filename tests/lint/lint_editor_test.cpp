// SPDX-License-Identifier: MIT
// The parts of eck-lint for editors, in-process: the tables of codes in
// the README and the manual page, the text an editor holds in Shift-JIS
// terms, and the whole-file view.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "lint/lint_codes.h"
#include "lint/lint_explain.h"
#include "lint/lint_fix.h"
#include "lint/lint_memory.h"

namespace lint {
namespace {

std::string read_source(const std::string& name) {
  std::ifstream in(std::string(ECK_SOURCE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The README and the manual page show the table of codes as the program
// holds it; a code added, or a text changed, in one place only fails here.
TEST(CodesTable, ReadmeAndManualPageShowTheProgramsTable) {
  const std::string readme = read_source("README.md");
  EXPECT_NE(readme.find(readme_table()), std::string::npos) << "the README's table should read:\n" << readme_table();
  const std::string man = read_source("man/eck-lint.1");
  EXPECT_NE(man.find(man_entries()), std::string::npos) << "the manual page's entries should read:\n" << man_entries();
}

TEST(CodesTable, EveryCodeIsExplainedWithAnExample) {
  std::vector<const Rule*> all;
  for (const Rule& r : rules()) all.push_back(&r);
  all.push_back(&utf8_rule());
  all.push_back(&unconvertible_rule());
  for (const Rule* r : all) {
    SCOPED_TRACE(std::string(r->code));
    const RuleDoc* d = doc_of(r->code);
    ASSERT_NE(d, nullptr);
    const std::string text = explain_text(r->code);
    EXPECT_TRUE(text.starts_with(std::string(r->code) + (r->warning ? " (warning): " : " (error): ")));
    EXPECT_NE(text.find(r->meaning), std::string::npos);
    EXPECT_NE(text.find(r->mend), std::string::npos);
    EXPECT_NE(text.find(d->example), std::string::npos);
  }
  EXPECT_EQ(explain_text("E999"), "");
}

// UTF-8 as the Shift-JIS an editor would write: bytes, places of every
// character in each unit, and the characters without a form there.
TEST(EditorText, ConvertsExactlyAndKeepsEveryPlace) {
  // 漢 is two bytes in Shift-JIS, three in UTF-8, one UTF-16 unit; the
  // emoji has no Shift-JIS form and takes two UTF-16 units.
  const ShiftJisText t = shift_jis_from_utf8("a漢\xF0\x9F\x98\x80" "b\r\n\xEF\xBD\x9E");
  EXPECT_EQ(t.bytes, "a\x8a\xbf\x81\x48" "b\r\n\x81\x60");
  ASSERT_EQ(t.lines.size(), 2u);
  const std::vector<std::array<int, 3>> want = {{0, 0, 0}, {1, 1, 1}, {3, 4, 2}, {5, 8, 4}, {6, 9, 5}};
  ASSERT_EQ(t.lines[0].size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(t.lines[0][i].sjis, want[i][0]) << i;
    EXPECT_EQ(t.lines[0][i].utf8, want[i][1]) << i;
    EXPECT_EQ(t.lines[0][i].utf16, want[i][2]) << i;
  }
  EXPECT_EQ(t.starts, (std::vector<std::size_t>{0, 8}));
  ASSERT_EQ(t.unconvertible.size(), 1u);
  EXPECT_EQ(t.unconvertible[0].line, 1);
  EXPECT_EQ(t.unconvertible[0].column, 3);
  EXPECT_EQ(rule_of(t.unconvertible[0]), &unconvertible_rule());
  EXPECT_EQ(utf8_from_shift_jis(t.bytes), "a漢？b\r\n～");
}

TEST(EditorText, AutoTakesUtf8OnlyWhenItIsNotShiftJis) {
  EXPECT_FALSE(taken_as_utf8("plain ascii\n", InputEncoding::Auto));
  EXPECT_FALSE(taken_as_utf8("\x8a\xbf\x8e\x9a\n", InputEncoding::Auto));  // 漢字 in Shift-JIS
  EXPECT_TRUE(taken_as_utf8("漢字\n", InputEncoding::Auto));
  EXPECT_FALSE(taken_as_utf8("漢字\n", InputEncoding::ShiftJis));
  EXPECT_TRUE(taken_as_utf8("ascii", InputEncoding::Utf8));
}

}  // namespace
}  // namespace lint
