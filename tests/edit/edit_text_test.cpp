// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "edit/edit_diff.h"
#include "edit/edit_text.h"

namespace edit {
namespace {

using Lines = std::vector<std::string>;

// The length of a longest common subsequence, the slow sure way.
std::size_t lcs_length(const Lines& a, const Lines& b) {
  // Cell t[i][j] holds the answer for the lines of a from i on and the lines of b from j on. The
  // extra last row and column stay 0: they stand for an empty rest, so the recurrence needs no
  // special case at the ends.
  std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  // Runs from the ends back, since each cell reads row i + 1 and column j + 1. The test comes
  // before the decrement, so the unsigned index stops at 0 without wrapping, and an empty text
  // skips the loop.
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;)
      t[i][j] = a[i] == b[j] ? t[i + 1][j + 1] + 1 : std::max(t[i + 1][j], t[i][j + 1]);
  return t[0][0];
}

// Matches that pair equal lines, in the order of both texts.
void expect_valid(const Lines& a, const Lines& b, const std::vector<std::size_t>& match) {
  // One entry per line of b, which the indexing below relies on. A failed ASSERT leaves only this
  // helper, and the calling test goes on.
  ASSERT_EQ(match.size(), b.size());
  // Stands for "no match seen yet", so the first matched line has no earlier one to be compared
  // with.
  std::size_t last = kUnmatched;
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (match[j] == kUnmatched) continue;
    // Must stop here on a bad index, as the next line reads a at it.
    ASSERT_LT(match[j], a.size());
    EXPECT_EQ(a[match[j]], b[j]);
    if (last != kUnmatched) {
      // Strictly greater: an old line is used at most once, and matches never cross.
      EXPECT_GT(match[j], last);
    }
    last = match[j];
  }
}

TEST(MatchLines, KnownEdits) {
  const std::size_t U = kUnmatched;
  struct Case {
    Lines before, after;
    std::vector<std::size_t> match;
  } cases[] = {
      {{"a", "b", "c"}, {"a", "b", "c"}, {0, 1, 2}},
      {{"a", "b", "c"}, {"a", "x", "b", "c"}, {0, U, 1, 2}},
      {{"a", "b", "c"}, {"a", "c"}, {0, 2}},
      {{"a", "b", "c"}, {"a", "x", "c"}, {0, U, 2}},
      {{"a", "b", "c", "d", "e"}, {"b", "x", "d", "y"}, {1, U, 3, U}},
      {{}, {"a"}, {U}},
      {{"a"}, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(match_lines(c.before, c.after), c.match);
}

TEST(MatchLines, AsManyMatchesAsALongestCommonSubsequence) {
  // A fixed seed gives the same texts on every run, so a failing round can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 600; ++round) {
    // Short texts of few letters, and longer ones, whose middle parts the
    // search splits more than once.
    const std::size_t most = round % 2 ? 12 : 80;
    // The length runs from 0 to most - 1, so empty texts come up too. With only four letters lines
    // repeat often, and many different matchings are equally long.
    auto lines = [&] {
      Lines l(random() % most);
      for (auto& s : l) s = std::string(1, static_cast<char>('a' + random() % 4));
      return l;
    };
    const Lines a = lines(), b = lines();
    const std::vector<std::size_t> match = match_lines(a, b);
    // Both checks are needed. This one proves the matching is a common subsequence, the count
    // below that none is longer; which of several equally long ones was chosen is left open.
    expect_valid(a, b, match);
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(match.begin(), match.end(),
                                                     [](std::size_t m) { return m != kUnmatched; })),
              lcs_length(a, b));
  }
}

TEST(MatchLines, EveryLineLeftAloneIsMatchedHoweverManyChanged) {
  // Every other line of 4,000 changed: 4,000 edits, and each untouched line
  // still matched to itself.
  Lines a, b;
  // An even line copies the one just added to a; an odd one gets a text found nowhere in a.
  for (int i = 0; i < 4000; ++i) {
    a.push_back("line " + std::to_string(i));
    b.push_back(i % 2 ? "changed " + std::to_string(i) : a.back());
  }
  const std::vector<std::size_t> match = match_lines(a, b);
  for (std::size_t i = 0; i < b.size(); ++i) EXPECT_EQ(match[i], i % 2 ? kUnmatched : i) << i;
  // Wholly different texts, and one a part of the other.
  const Lines other(2000, "x");
  EXPECT_EQ(match_lines(a, other), std::vector<std::size_t>(2000, kUnmatched));
  // The lines of a are all different, so each line of the part has a single possible match, 1000
  // further on.
  const Lines part(a.begin() + 1000, a.begin() + 3000);
  const std::vector<std::size_t> inner = match_lines(a, part);
  for (std::size_t i = 0; i < part.size(); ++i) EXPECT_EQ(inner[i], i + 1000);
}

TEST(LineText, BytesThatBeginNoCharacterEachShowAsOneReplacement) {
  // The literal is split because a hex escape takes in every hex digit that follows, and the
  // letter a is one.
  EXPECT_EQ(line_text("\x82\xa0" "a"), "あa");
  EXPECT_EQ(line_text("\x80" "a" "\xfd\xfe"), "\uFFFD" "a" "\uFFFD\uFFFD");
  // A lead byte at the end of the line has no trail byte.
  EXPECT_EQ(line_text("\x82\xa0\x82"), "あ\uFFFD");
  // A lead byte before a byte that cannot trail it: the second byte is a
  // character of its own.
  EXPECT_EQ(line_text("\x82 a"), "\uFFFD a");
}

Merged merge(std::string_view file, std::string_view edited) { return merge_edit(split_lines(file), edited); }

TEST(MergeEdit, LinesKeepTheirBytesAndEnds) {
  // The file and the expected result are Shift-JIS bytes, the edited text is UTF-8. In the mixed
  // case b keeps its LF although the editor saved CR LF, and the new n gets CR LF, the end of two
  // of the three old lines.
  struct Case {
    const char* what;
    std::string file, edited, expected;
  } cases[] = {
      {"a moved line keeps its bytes", "\xed\x40\r\nb\r\nc\r\n", "b\r\nc\r\n纊\r\n", "b\r\nc\r\n\xed\x40\r\n"},
      {"a copied line with bytes that are not Shift-JIS keeps them", "x\x80\r\n", "x\uFFFD\r\nx\uFFFD\r\n",
       "x\x80\r\nx\x80\r\n"},
      {"an editor that saved LF ends: unchanged lines keep CR LF", "a\r\nb\r\n", "a\nB\n", "a\r\nB\r\n"},
      {"mixed ends: each old line keeps its own, new ones get the usual",
       "a\r\nb\nc\r\n", "a\r\nb\r\nn\r\nc\r\n", "a\r\nb\nn\r\nc\r\n"},
      {"an empty file gets CR LF lines", "", "a\nb\n", "a\r\nb\r\n"},
      {"a file of LF lines gets LF lines", "a\nb\n", "a\nn\nb\n", "a\nn\nb\n"},
      {"a line of its own CR kept", "a\r\r\nb\r\n", "a\r\r\nc\r\n", "a\r\r\nc\r\n"},
      {"everything deleted leaves the end mark", "a\r\n\x1a" "z", "", "\x1a" "z"},
  };
  for (const Case& c : cases) {
    const Merged m = merge(c.file, c.edited);
    EXPECT_TRUE(m.problems.empty()) << c.what;
    EXPECT_EQ(m.bytes, c.expected) << c.what;
  }
}

TEST(MergeEdit, PastAThousandChangedLinesUntouchedOnesKeepTheirBytes) {
  // 0xED40 converts back to 0xFA5C by its text, and a lone LF in a CR LF
  // file would get CR LF: only the match to its old line keeps either.
  std::string file, edited, expected;
  // Each round adds a changed line and an untouched one, so no two untouched lines are neighbours.
  for (int i = 0; i < 1500; ++i) {
    const std::string n = std::to_string(i);
    file += "old " + n + "\r\n\xed\x40 " + n + "\n";
    edited += "new " + n + "\r\n纊 " + n + "\r\n";
    expected += "new " + n + "\r\n\xed\x40 " + n + "\n";
  }
  const Merged m = merge(file, edited);
  EXPECT_TRUE(m.problems.empty());
  // Compared inside EXPECT_TRUE so that a failure doesn't print two texts of 3,000 lines.
  EXPECT_TRUE(m.bytes == expected);
}

TEST(MergeEdit, AByteOrderMarkTheEditorAddedIsDropped) {
  // The mark must go both when the first line is otherwise unchanged and when it was edited as
  // well.
  EXPECT_EQ(merge("a\r\nb\r\n", "\xEF\xBB\xBF" "a\r\nb\r\n").bytes, "a\r\nb\r\n");
  EXPECT_EQ(merge("a\r\nb\r\n", "\xEF\xBB\xBF" "A\r\nb\r\n").bytes, "A\r\nb\r\n");
  // One anywhere else is a character Shift-JIS lacks.
  const Merged inside = merge("a\r\n", "a\xEF\xBB\xBF\r\n");
  ASSERT_EQ(inside.problems.size(), 1u);
  EXPECT_NE(inside.problems[0].what.find("U+FEFF"), std::string::npos);
}

TEST(MergeEdit, CopyOfTheFileMergesBackToItsBytes) {
  // Covers bytes after the 0x1A mark, a last line without an end, an empty file, and a lead byte
  // right before the line end.
  for (std::string file : {std::string("a\r\n\xed\x40\x80\r\n\x1a\r\n"), std::string("x\ny"), std::string(""),
                           std::string("\x82\r\n\n\r\n")}) {
    const FileLines lines = split_lines(file);
    const Merged m = merge_edit(lines, copy_text(lines));
    EXPECT_TRUE(m.problems.empty());
    EXPECT_EQ(m.bytes, file);
  }
}

TEST(MergeEdit, EveryUnwritableLineIsNamedAndNothingWritten) {
  const Merged m = merge("a\r\nb\r\nc\r\n", "a\r\n😀b\r\nc\x01\r\n\xff\r\n");
  ASSERT_EQ(m.problems.size(), 2u);
  EXPECT_EQ(m.problems[0].line, 2u);
  EXPECT_EQ(m.problems[0].what, "'😀' (U+1F600)");
  EXPECT_EQ(m.problems[1].line, 4u);
  EXPECT_EQ(m.problems[1].what, "bytes that are not UTF-8 text");
  EXPECT_EQ(m.bytes, "");
}

TEST(MergeEdit, TheOthersAreWrittenAndUnwritableLinesKeepTheOldBytes) {
  struct Case {
    const char* name;
    std::string_view file, edited, others;
  };
  // Changed lines between two matched ones pair up by place: in the second case B takes the place
  // of b and the unwritable line that of c, so c stays. In the third, a and b are both matched
  // with nothing between them, so there is no old line to keep.
  const Case cases[] = {
      {"a changed line keeps the line it replaced", "a\r\nb\r\nc\r\n", "A\r\n😀b\r\nC\r\n", "A\r\nb\r\nC\r\n"},
      {"two changed in a row, one unwritable", "a\nb\nc\nd\n", "a\nB\n\xFF\nd\n", "a\nB\nc\nd\n"},
      {"a new unwritable line replaced none and is left out", "a\nb\n", "a\n😀\nb\nc\n", "a\nb\nc\n"},
      {"the end mark stays last", "a\nb\n\x1Atail", "a\n😀\nz\n", "a\nb\nz\n\x1Atail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Merged m = merge(c.file, c.edited);
    EXPECT_FALSE(m.problems.empty());
    EXPECT_EQ(m.others, c.others);
  }
  EXPECT_EQ(merge("a\n", "b\n").others, "") << "nothing unwritable: the whole new text is the bytes";
}

TEST(ConvertText, ExactlyOrNotAtAll) {
  // With crlf false each line end stays as it is. With it true the ends become CR LF, but a last
  // line without one gets none.
  struct Case {
    const char* name;
    std::string_view text;
    bool crlf;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"LF kept, last line without end kept", "\xE4\xB8\x80\nb", false, "\x88\xEA\nb"},
      {"CR LF kept, each line its own", "a\r\nb\nc\r\n", false, "a\r\nb\nc\r\n"},
      {"--crlf makes every end CR LF", "a\nb\r\nc", true, "a\r\nb\r\nc"},
      {"a byte-order mark is dropped", "\xEF\xBB\xBF\xE4\xB8\x80\n", false, "\x88\xEA\n"},
      {"an empty text", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted got = convert_text(c.text, c.crlf);
    EXPECT_TRUE(got.problems.empty());
    EXPECT_EQ(got.bytes, c.bytes);
  }
  // Every character without a form, by line and column in characters.
  const Converted bad = convert_text("ok\n\xE4\xB8\x80" "caf\xC3\xA9 \xE2\x80\x93\n\xFF😀\n", false);
  ASSERT_EQ(bad.problems.size(), 4u);
  // Columns count characters from 1, not bytes: the é follows one three-byte character and three
  // letters, so it is at column 5 though its first byte is the seventh.
  const std::pair<std::size_t, std::size_t> at[] = {{2, 5}, {2, 7}, {3, 1}, {3, 2}};
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(std::make_pair(bad.problems[i].line, bad.problems[i].column), at[i]) << i;
  EXPECT_EQ(bad.problems[0].what, "'\xC3\xA9' (U+00E9)");
  EXPECT_EQ(bad.problems[2].what, "a byte that is not UTF-8 text");
  // One failure empties the whole result, even though the first line could be converted.
  EXPECT_EQ(bad.bytes, "");
}

}  // namespace
}  // namespace edit
