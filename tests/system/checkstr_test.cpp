// SPDX-License-Identifier: MIT
// Splitting lines into tokens, and the digit and range tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/sn_chk.h"

namespace eck {
namespace {

std::vector<std::string> tokens(const CheckStr& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.s_count; ++i) out.emplace_back(text_of(s.s_tokens[static_cast<std::size_t>(i)]));
  return out;
}

TEST(CheckStrTest, TokensAreRunsBetweenHalfWidthBlanks) {
  struct Case {
    std::string text;
    std::vector<std::string> tokens;
  };
  const Case cases[] = {
      {" word   second ", {"word", "second"}},
      {"whole", {"whole"}},
      {"", {}},
      {"    ", {}},
      {"a\tb", {"a\tb"}},                           // a tab separates nothing
      {"英語　ドリル 20", {"英語　ドリル", "20"}},  // nor does the full-width blank
      {"@apple is", {"@apple", "is"}},
      // Long tokens, their blanks at different places of eight-byte words, and
      // bytes one bit away from a blank (0xA0, 0x21, 0x1F, 0x60), which
      // stay in their tokens.
      {"abcdefg hijklmnop qrstuvwxyz0123456789 z", {"abcdefg", "hijklmnop", "qrstuvwxyz0123456789", "z"}},
      {"\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0 !!!!!!!!! \x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f ````````` ",
       {"\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0\xa0", "!!!!!!!!!", "\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f",
        "`````````"}},
  };
  for (const Case& c : cases) {
    CheckStr s;
    const std::string before = c.text;
    s.s_token(c.text);
    EXPECT_EQ(tokens(s), c.tokens) << "[" << c.text << "]";
    EXPECT_EQ(c.text, before) << "the caller's text is left as it was";
  }
}

TEST(CheckStrTest, SplitWithoutTokensLeavesTheOldBuffers) {
  CheckStr s;
  s.s_token("first second");
  s.s_token("   ");
  EXPECT_EQ(s.s_count, 0);
  EXPECT_EQ(text_of(s.s_tokens[0]), "first");
}

TEST(CheckStrTest, MoreThan18TokensKeepTheFirst18) {
  // 120 one-letter tokens fill a line of 239 bytes.
  std::string line;
  for (int i = 0; i < 120; ++i)
    line += std::string(1, static_cast<char>('a' + i % 26)) + (i < 119 ? " " : "");
  ASSERT_EQ(line.size(), 239u);
  CheckStr s;
  s.s_token(line);
  ASSERT_EQ(s.s_count, 18);
  EXPECT_EQ(text_of(s.s_tokens[0]), "a");
  EXPECT_EQ(text_of(s.s_tokens[17]), "r");
}

TEST(CheckStrTest, TextBeyondALineIsCutAtTheLineBuffer) {
  CheckStr s;
  s.s_token(std::string(300, 'x'));
  ASSERT_EQ(s.s_count, 1);
  EXPECT_EQ(text_of(s.s_tokens[0]).size(), 239u);
}

TEST(CheckStrTest, FullStopsSplitFileNames) {
  struct Case {
    std::string name;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"DRILL01.EDS", {"DRILL01", "EDS"}},
      {"drill", {"drill"}},
      {"a.b.eds", {"a", "b", "eds"}},
      {"ドリル.eds", {"ドリル", "eds"}},
  };
  for (const Case& c : cases) {
    CheckStr s;
    s.s_token2(c.name);
    EXPECT_EQ(tokens(s), c.pieces) << c.name;
  }
}

TEST(CheckStrTest, DigitsOnly) {
  struct Case {
    std::string text;
    int result;
  };
  const Case cases[] = {
      {"", 0},    {"0", 0},   {"007", 0}, {"600", 0},  {"+3", 1}, {"-1", 1}, {"1 2", 1},
      {"12a", 1}, {"1.5", 1}, {"３", 1},  {"\xB1", 1}, {"/", 1},  {":", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckStr().s_is_suuji(c.text), c.result) << "[" << c.text << "]";
}

TEST(CheckStrTest, RangesIncludeBothBoundsAndCompareAsSixteenBits) {
  struct Case {
    int value, low, high, result;
  };
  const Case cases[] =
      {
          {5, 5, 5, 0},          {0, 1, 12, 1},  {13, 1, 12, 1},   {1, 1, 12, 0},
          {12, 1, 12, 0},        {0, 0, 600, 0}, {600, 0, 600, 0}, {601, 0, 600, 1},
          {-1, 0, 600, 1},       {3, 5, 1, 1},  // low above high: every value is out
          {40000, 0, 600, 1},                   // -25536 as a 16-bit number
          {65536 + 5, 0, 10, 0},                // 5 as a 16-bit number
      };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckStr().s_is_inrange(c.value, c.low, c.high), c.result)
        << c.value << " in " << c.low << ".." << c.high;
  }
}

}  // namespace
}  // namespace eck
