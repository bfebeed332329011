// SPDX-License-Identifier: MIT
// The line rules, each judged on one line: the result, the log lines, the
// summary on the per-line row, its colour and the bells.
#include <string>
#include <vector>

#include "src/sn_chk.h"
#include "tests/system/console_support.h"

namespace eck::test {
namespace {

constexpr std::string_view kChecking = " 行 チェック中";

std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// n tokens made of the letters from a on, joined by single blanks, each
// beginning with prefix.
std::string words(int n, std::string_view prefix = "") {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    out += prefix;
    out += static_cast<char>('a' + i % 26);
  }
  return out;
}

// What a per-line rule should do with one line.
struct Verdict {
  std::string line;
  int result;
  std::vector<std::string_view> logs;  // each after the line number
  bool progress = true;                // whether the rule shows the progress text at all
};

using Rule = int (Check::*)(std::string_view);

class RuleTest : public ConsoleTest {
 protected:
  // Judges each line on a fresh checker at line 57 with no errors so far,
  // and compares what shows on row 8 and in the log. Bad lines show summary;
  // start_bells rings before anything else, bad_bells with the summary.
  void expect_rule(Rule rule, std::string_view summary, const std::vector<Verdict>& cases, int kind = 0,
                   int start_bells = 0, int bad_bells = 1) {
    for (const Verdict& v : cases) {
      SCOPED_TRACE("line [" + v.line + "], kind " + std::to_string(kind));
      console_.clrscr();
      clear_stream();
      const int bells_before = bells();
      Check c;
      c.cb_line = 57;
      c.dc_units = 1;
      c.c_solkind = static_cast<int16_t>(kind);
      EXPECT_EQ((c.*rule)(v.line), v.result);
      std::vector<std::string> want;
      for (std::string_view text : v.logs) want.push_back("57" + std::string(text));
      EXPECT_EQ(held_lines(c), want);
      expect_row(v.result ? summary : (v.progress ? kChecking : ""), v.result == 1);
      EXPECT_EQ(bells() - bells_before, start_bells + (v.result ? bad_bells : 0));
      // A rule that rings at its start does so before anything is shown;
      // the progress text stands before the test, so before the summary.
      EXPECT_EQ(stream().substr(0, static_cast<std::size_t>(start_bells)),
                std::string(static_cast<std::size_t>(start_bells), '\x07'));
      const std::size_t progress_at = stream().find(kChecking);
      if (!v.progress) {
        EXPECT_EQ(progress_at, std::string::npos) << "no progress text";
      } else {
        EXPECT_NE(stream().substr(static_cast<std::size_t>(start_bells), 1), "\x07");
        if (v.result) {
          EXPECT_LT(progress_at, stream().find('\x07', static_cast<std::size_t>(start_bells)));
        }
      }
    }
  }

  // Row 8 holds the line number and the message, or nothing.
  void expect_row(std::string_view message, bool bad) {
    if (message.empty()) {
      EXPECT_EQ(text(16, 8, 50), std::string(50, ' '));
      return;
    }
    EXPECT_EQ(text(16, 8, 50), "57  " + padded(message, 46));
    EXPECT_EQ(colour(16, 8), bad ? 15 : 16);
    EXPECT_EQ(colour(20, 8), bad ? 15 : 17);
    EXPECT_EQ(colour(65, 8), bad ? 15 : 17);
  }
};

// --- code information -----------------------------------------------------------

constexpr std::string_view kTwoWords = " 行　２つ以上の語がある";
constexpr std::string_view kUnitDigits = " 行　単元数に数字以外が使われている";
constexpr std::string_view kUnitRange = " 行　単元数の指定が範囲外です  1～12";

TEST_F(RuleTest, UnitCountLine) {
  expect_rule(&Check::c_codenum, "行 コード数指定が不正です。",
              {
                  {"12", 0, {}},
                  {"1", 0, {}},
                  {"007", 0, {}},
                  {"13", 1, {kUnitRange}},
                  {"0", 1, {kUnitRange}},
                  {"３", 1, {kUnitDigits}},
                  {"+3", 1, {kUnitDigits}},
                  {"1 2", 1, {kTwoWords}},
                  {"a b", 1, {kTwoWords, kUnitDigits}},
                  {"", 1, {kUnitRange}},  // no number at all is out of range
                  {"   ", 1, {kUnitRange}},
                  {"65537", 1, {kUnitRange}},  // never wraps round to 1
              },
              0, 1);
}

TEST_F(RuleTest, UnitCountIsStoredOnlyFromAGoodLine) {
  Check c;
  EXPECT_EQ(c.c_codenum("007"), 0);
  EXPECT_EQ(c.dc_units, 7);
  EXPECT_EQ(c.c_codenum("12"), 0);
  EXPECT_EQ(c.dc_units, 12);
  for (std::string_view bad : {"13", "0", "", "1 2", "x"}) {
    EXPECT_EQ(c.c_codenum(bad), 1);
    EXPECT_EQ(c.dc_units, 12) << bad;
  }
}

TEST_F(RuleTest, UnitNameLine) {
  constexpr std::string_view kSpaces = " 行　単元名に半角スペースが使われている";
  constexpr std::string_view kLong = " 行　単元名が長すぎる  max 半角20";
  expect_rule(&Check::c_codelabel, " 行 単元名が不正です。",
              {
                  {repeat("a", 20), 0, {}},
                  {"あいうえおかきくけこ", 0, {}},  // ten full-width characters are 20 bytes
                  {repeat("a", 21), 1, {kLong}},
                  {"あいうえおかきくけこa", 1, {kLong}},
                  {repeat("a", 19) + " ", 0, {}},  // the trailing blank counts
                  {repeat("a", 20) + " ", 1, {kLong}},
                  {"noun verb", 1, {kSpaces}},
                  {"noun " + repeat("v", 30), 1, {kSpaces}},  // no length test then
                  {"", 1, {kSpaces}},
                  {"  ", 1, {kSpaces}},
              },
              0, 1);
}

TEST_F(RuleTest, CodeLine) {
  constexpr std::string_view kCount = " 行　コード行　数が不正、あるいは空行";
  constexpr std::string_view kDigits = " 行　コード行 数字以外が使われている";
  constexpr std::string_view kRange = " 行　コード行 数字が設定範囲外";
  expect_rule(&Check::c_code, " 行 コード行 不正です。",
              {
                  {"0 0", 0, {}},
                  {"0 2", 0, {}},
                  {"  0   1 ", 0, {}},
                  {"1 0", 1, {kRange}},  // one unit: only unit 0
                  {"0 3", 1, {kRange}},
                  {"1 3", 1, {kRange}},  // logged once
                  {"0", 1, {kCount}},
                  {"0 0 0", 1, {kCount}},
                  {"", 1, {kCount}},
                  {"-1 0", 1, {kDigits}},
                  {"x y", 1, {kDigits}},  // logged once
                  {"0 ０", 1, {kDigits}},
                  // Numbers beyond 16 bits never wrap round into the ranges.
                  {"65536 0", 1, {kRange}},
                  {"0 65538", 1, {kRange}},
              });
}

TEST_F(RuleTest, AnswerKindComesFromTheLastGoodCodeLine) {
  Check c;
  c.dc_units = 3;
  EXPECT_EQ(c.c_code("2 1"), 0);
  EXPECT_EQ(c.c_solkind, 1);
  EXPECT_EQ(c.c_code("0 2"), 0);
  EXPECT_EQ(c.c_solkind, 2);
  EXPECT_EQ(c.c_code("3 0"), 1);
  EXPECT_EQ(c.c_code("0 9"), 1);
  EXPECT_EQ(c.c_code("0"), 1);
  EXPECT_EQ(c.c_solkind, 2);
  // So the record's answer line is judged as a sentence.
  EXPECT_EQ(c.c_sol("I am a boy ."), 0);
  EXPECT_EQ(c.c_sol("@boy"), 1);
  // Before any unit count line every unit number is out of range.
  Check fresh;
  EXPECT_EQ(fresh.c_code("0 0"), 1);
}

// --- question, choices and explanation ---------------------------------------

TEST_F(RuleTest, QuestionLine) {
  expect_rule(&Check::c_qu1, " 行 設問行データ不正です。",
              {
                  {repeat("a", 68), 0, {}},
                  {repeat("問", 34), 0, {}},
                  {repeat("a", 69), 1, {" 行　設問行の文字数が不正 Max 68"}},
                  {"", 1, {" 行　設問行が空行です"}},
                  {" ", 0, {}},
              });
}

constexpr std::string_view kChoicesSummary = "行 選択しデータ不正です。";
constexpr std::string_view kChoicesLong = " 行　選択し行の文字数が不正 max 90";
constexpr std::string_view kChoicesEmpty = " 行　選択し行が空行です";
constexpr std::string_view kChoicesMany = " 行　選択しの数が多すぎる      max 14";
constexpr std::string_view kChoiceLong = " 行　文字数が多すぎる選択しがある  max 20";

TEST_F(RuleTest, ChoicesLineOfTheChoiceKind) {
  const std::string nine = repeat("c", 9);
  const std::string ninety = repeat(nine + " ", 8) + nine + "c";  // nine choices, 90 bytes
  ASSERT_EQ(ninety.size(), 90u);
  // A bad line rings twice: the choices rule and the choices line rule both
  // show the same summary.
  expect_rule(&Check::c_qu2, kChoicesSummary,
              {
                  {"apple orange", 0, {}},
                  {ninety, 0, {}},
                  {ninety + "c", 1, {kChoicesLong}},
                  {"", 1, {kChoicesEmpty}},
                  {"   ", 0, {}},  // not empty, and no choice to be too long
                  {words(14), 0, {}},
                  {words(15), 1, {kChoicesMany}},
                  {repeat("a", 20) + " b", 0, {}},
                  {"あいうえおかきくけこ b", 0, {}},
                  {repeat("a", 21) + " b " + repeat("c", 25), 1, {kChoiceLong}},  // logged once
                  {words(14) + " " + repeat("x", 80), 1, {kChoicesLong, kChoicesMany, kChoiceLong}},
              },
              0, 0, 2);
}

TEST_F(RuleTest, ChoicesLineOfTheOtherKindsMustBeEmpty) {
  constexpr std::string_view kUnneeded = " 行　選択し行の不要文字があります";
  for (int kind : {1, 2}) {
    expect_rule(&Check::c_qu2, kChoicesSummary,
                {
                    {"", 0, {}, false},  // nothing at all is shown for a good one
                    {" ", 1, {kUnneeded}, false},
                    {"apple orange", 1, {kUnneeded}, false},
                },
                kind);
  }
}

TEST_F(RuleTest, ExplanationLine) {
  expect_rule(&Check::c_about, " 行 説明行が不正です。",
              {
                  {repeat("a", 68), 0, {}},
                  {"", 0, {}},
                  {repeat("a", 69), 1, {" 行　説明行の文字数が多い max  68"}},
              });
}

TEST_F(RuleTest, AnswerWordMustBeAmongTheChoices) {
  struct Case {
    std::string choices, answer;
    int kind, result;
  };
  const Case cases[] = {
      {"apple orange", "I like @apple .", 0, 0},
      {"apple orange", "@orange", 0, 0},
      {"apple orange", "I like @Apple .", 0, 1},       // case counts
      {"apple orange", "I like @ａｐｐｌｅ .", 0, 1},  // so does width
      {"apple orange", "I like apple .", 0, 1},        // no question word
      {"apple orange", "a@apple", 0, 1},               // @ inside a token makes none
      {"apple orange", "@ then @apple", 0, 1},         // only the first question word counts
      {"apple orange", "@pear @apple", 0, 1},
      // Only the first 18 tokens of each line count: the 18th is still a
      // choice and a question word, the 19th is neither.
      {words(17, "x") + " apple", "@apple", 0, 0},
      {words(18, "x") + " apple", "@apple", 0, 1},
      {"apple", words(17) + " @apple", 0, 0},
      {"apple", words(18) + " @apple", 0, 1},
      {"   ", "@apple", 0, 1},
      {"apple", "", 0, 1},
      {"", "x", 1, 0},  // the other kinds have no choices
      {"apple", "@pear", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.choices + "] [" + c.answer + "] kind " + std::to_string(c.kind));
    console_.clrscr();
    const int bells_before = bells();
    Check check;
    check.cb_line = 57;
    check.c_solkind = static_cast<int16_t>(c.kind);
    EXPECT_EQ(check.c_sol_qu2(c.choices, c.answer), c.result);
    EXPECT_EQ(held_lines(check), c.result ? std::vector<std::string>{"57 行　選択しに正解がありません"}
                                          : std::vector<std::string>{});
    if (c.result) {
      expect_row(" 行 選択しデータ不正です。", true);
    } else {
      expect_row(c.kind == 0 ? kChecking : "", false);
    }
    EXPECT_EQ(bells() - bells_before, c.result);
  }
}

// --- answer lines -----------------------------------------------------------------

TEST_F(RuleTest, AnswerLineOfTheChoiceKind) {
  constexpr std::string_view kLong = " 行　解答行の文字数が不正  max 68";
  constexpr std::string_view kEmpty = " 行　解答行が空行です";
  constexpr std::string_view kBare = " 行  @の後に語がありません";
  constexpr std::string_view kMany = " 行　解答行設問数が不正  Max  12";
  constexpr std::string_view kNone = " 行　解答行に設問がありません";
  expect_rule(&Check::c_sol, " 行 解答行データ不正です。",
              {
                  {"This is @apple .", 0, {}},
                  {"@" + repeat("a", 67), 0, {}},
                  {"@" + repeat("a", 68), 1, {kLong}},
                  {"", 1, {kEmpty, kNone}},
                  {words(12, "@"), 0, {}},
                  {words(13, "@"), 1, {kMany}},
                  {"@1 is one", 0, {}},
                  {"@りんご です", 0, {}},
                  {"pick @ one", 1, {kBare}},
                  {"a@b c", 1, {kNone}},
                  {"a@b @c", 0, {}},
                  {words(13, "@") + " @", 1, {kBare, kMany}},
              },
              0);
}

constexpr std::string_view kKeyLong = " 行　解答行が長すぎます。 Max 68";
constexpr std::string_view kKeyEmpty = " 行　解答行 空行です";
constexpr std::string_view kKeyFault = " 行 解答行 @ の含まれる語が不正です";
constexpr std::string_view kKeyMany = " 行 解答行 設問数不正  Max 12 ";
constexpr std::string_view kKeyNone = " 行　解答行の設問がありません";
constexpr std::string_view kKeyFault2 = " 行　設問部分が不正。半角英字と（. ' ）以外が使われている";
constexpr std::string_view kKeySummary = " 行 解答行 データ不正です。";

TEST_F(RuleTest, AnswerLineOfTheKeyInKind) {
  expect_rule(&Check::c_sol, kKeySummary,
              {
                  {"I @don't know", 0, {}},
                  {"@U.S.A. is big", 0, {}},
                  {"@abc1", 1, {kKeyFault, kKeyFault2}},
                  {"@ab-c", 1, {kKeyFault, kKeyFault2}},
                  {"@abc@", 1, {kKeyFault, kKeyFault2}},
                  {"@", 1, {kKeyFault, kKeyFault2}},
                  {"@ｆｕｌｌ", 1, {kKeyFault, kKeyFault2}},
                  {"ab@c @x", 1, {kKeyFault, kKeyFault2}},
                  {"no question here", 1, {kKeyNone}},
                  {"", 1, {kKeyEmpty, kKeyNone}},
                  {words(12, "@"), 0, {}},
                  {words(13, "@"), 1, {kKeyMany}},
                  {"@" + repeat("a", 67), 0, {}},
                  {"@" + repeat("a", 68), 1, {kKeyLong}},
                  // The fault texts stand before and after the count findings.
                  {words(13, "@") + " @1", 1, {kKeyFault, kKeyMany, kKeyFault2}},
                  {"a@b", 1, {kKeyFault, kKeyNone, kKeyFault2}},
              },
              1);
}

// The second byte of many double-byte characters is the byte of @: the
// full-width blank is 0x81 0x40, ァ 0x83 0x40, 院 0x89 0x40. Such a
// character is no @, in whatever token it stands.
TEST_F(RuleTest, KeyInAnswerTakesNoDoubleByteCharacterForAnAt) {
  ASSERT_EQ(std::string_view("　ァ院"), "\x81\x40\x83\x40\x89\x40");
  expect_rule(&Check::c_sol, kKeySummary,
              {
                  {"これは　ペン です @pen", 0, {}},
                  {"院長 ファイル @cat", 0, {}},
                  {"ァ院 @cat", 0, {}},
                  {"\x81 @cat", 0, {}},  // a lead byte alone at the end of a token
                  {"\x9F\x40 \xE0\x40 \xFC\x40 @cat", 0, {}},  // the ends of both lead ranges
                  // Bytes that lead nothing stand alone, so an @ after them is one:
                  // half-width katakana, and the bytes around the lead ranges.
                  {"ｱ@ @cat", 1, {kKeyFault, kKeyFault2}},
                  {"\x80@ @cat", 1, {kKeyFault, kKeyFault2}},
                  {"\xA0@ @cat", 1, {kKeyFault, kKeyFault2}},
                  {"\xDF@ @cat", 1, {kKeyFault, kKeyFault2}},
                  {"\xFD@ @cat", 1, {kKeyFault, kKeyFault2}},
                  // A true @ after a double-byte character is still one.
                  {"院@ @cat", 1, {kKeyFault, kKeyFault2}},
                  {"院 @ca院t", 1, {kKeyFault, kKeyFault2}},
              },
              1);
}

TEST_F(RuleTest, AnswerLineOfTheSentenceKind) {
  constexpr std::string_view kMany = " 行　解答行の単語数が多すぎる      max 14";
  constexpr std::string_view kLong = " 行　解答行の文字数が不正 max 68";
  constexpr std::string_view kEmpty = " 行　解答行が空行です";
  constexpr std::string_view kMark = " 行　文末のマークは１トークンにしてください";
  expect_rule(&Check::c_sol, " 行 解答行データ不正です。",
              {
                  {"I am a boy .", 0, {}},
                  {"I am a boy.", 1, {kMark}},
                  {"Why ?not", 0, {}},
                  {"Stop !", 0, {}},
                  {"@ is plain here .", 0, {}},
                  {words(13) + " .", 0, {}},
                  {words(14) + " .", 1, {kMany}},
                  {"   ", 1, {kMark}},
                  {"", 1, {kEmpty, kMark}},
                  {repeat("a", 67) + " .", 1, {kLong}},
                  {repeat("a", 66) + " .", 0, {}},
                  // The last token of the line, beyond the 18 the table keeps.
                  {words(20) + " .", 1, {kMany}},
                  {words(20) + " x", 1, {kMany, kMark}},
              },
              2);
}

TEST_F(RuleTest, AnAnswerKindOutsideTheThreeJudgesNothing) {
  Check c;
  c.c_solkind = 5;
  clear_stream();
  EXPECT_EQ(c.c_sol(""), 0);
  EXPECT_EQ(c.cl_count, 0);
  EXPECT_EQ(stream(), "");
}

// --- header lines -----------------------------------------------------------------

TEST_F(RuleTest, HeaderLines) {
  struct Case {
    int (*judge)(Check&, const std::string&);
    std::string input;
    int result;
    int row;
    std::string_view shown;
    std::string_view logged;  // for a bad line
  };
  auto comment = [](Check& c, const std::string& s) { return c.c_comment(s); };
  auto second = [](Check& c, const std::string& s) { return c.c_secondline(s); };
  auto title = [](Check& c, const std::string& s) { return c.c_aboutdata(s); };
  auto count = [](Check& c, const std::string& s) { return c.c_datamax(std::stoi(s)); };
  constexpr std::string_view kCommentOk = "第１行　コメント　チェック　ＯＫ";
  constexpr std::string_view kCommentBad = "コメント行が長すぎます。";
  constexpr std::string_view kCommentLog = "コメント行が長すぎます。max 68 ";
  constexpr std::string_view kSecondOk = "第２行　トークン  チェック  ＯＫ";
  constexpr std::string_view kSecondBad = "第２行　が不正です。";
  constexpr std::string_view kTitleOk = "データの表題　チェック  ＯＫ";
  constexpr std::string_view kTitleBad = "データの表題が長すぎます。 max 20";
  constexpr std::string_view kCountOk = "問題数上限　チェック  ＯＫ";
  constexpr std::string_view kCountBad = "問題数が範囲外です。  max 600";
  const Case cases[] = {
      {comment, repeat("a", 68), 0, 7, kCommentOk, ""},
      {comment, repeat("a", 69), 1, 7, kCommentBad, kCommentLog},
      {comment, repeat("漢", 34), 0, 7, kCommentOk, ""},
      {comment, repeat("漢", 35), 1, 7, kCommentBad, kCommentLog},
      {comment, "", 0, 7, kCommentOk, ""},
      {second, "  英単語   20  ", 0, 8, kSecondOk, ""},
      {second, "英単語", 1, 8, kSecondBad, kSecondBad},
      {second, "英単語 20 x", 1, 8, kSecondBad, kSecondBad},
      {second, "英単語\t20", 1, 8, kSecondBad, kSecondBad},
      {title, repeat("t", 20), 0, 9, kTitleOk, ""},
      {title, repeat("表", 10), 0, 9, kTitleOk, ""},
      {title, repeat("t", 21), 1, 9, kTitleBad, kTitleBad},
      {count, "0", 0, 11, kCountOk, ""},
      {count, "600", 0, 11, kCountOk, ""},
      {count, "601", 1, 11, kCountBad, kCountBad},
      {count, "-1", 1, 11, kCountBad, kCountBad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.input + "]");
    console_.clrscr();
    clear_stream();
    const int bells_before = bells();
    Check check;
    EXPECT_EQ(c.judge(check, c.input), c.result);
    EXPECT_EQ(text(16, c.row, 50), padded(c.shown, 50));
    EXPECT_EQ(colour(16, c.row), c.result ? 15 : 7);
    EXPECT_EQ(held_lines(check),
              c.result ? std::vector<std::string>{std::string(c.logged)} : std::vector<std::string>{});
    // One bell, before anything is shown; no line number anywhere.
    EXPECT_EQ(stream().substr(0, 1), "\x07");
    EXPECT_EQ(bells() - bells_before, 1);
    for (int row = 3; row <= 23; ++row) {
      if (row == c.row) continue;
      EXPECT_EQ(text(1, row, 80), std::string(80, ' ')) << "row " << row;
    }
  }
}

TEST_F(RuleTest, FindingsCarryTheLineTheyBelongTo) {
  FindingKeeper keeper;
  Check c;
  c.cl_sink = &keeper;
  c.c_comment(repeat("a", 69));
  c.c_secondline("x");
  c.c_aboutdata(repeat("t", 21));
  c.c_datamax(601);
  c.cb_line = 3;
  c.c_codenum("a b");
  c.cb_line = 9;
  c.c_solkind = 1;
  c.c_sol("");
  using F = Finding;
  EXPECT_EQ(keeper.seen, (std::vector<F>{
                             F{1, "コメント行が長すぎます。max 68 ", false},
                             F{2, "第２行　が不正です。", false},
                             F{2, "データの表題が長すぎます。 max 20", false},
                             F{2, "問題数が範囲外です。  max 600", false},
                             F{3, std::string(kTwoWords), false},
                             F{3, std::string(kUnitDigits), false},
                             F{9, std::string(kKeyEmpty), false},
                             F{9, std::string(kKeyNone), false},
                         }));
}

}  // namespace
}  // namespace eck::test
