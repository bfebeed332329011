// SPDX-License-Identifier: MIT
// The problem record pass in whole runs: line numbers, the error limit
// tested after whole records, the answer kind carried over a bad code line,
// and answer lines judged by their record's kind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/sn_main.h"
#include "tests/system/run_support.h"

namespace eck::test {
namespace {

using namespace texts;

class RecordsTest : public ::testing::Test {
 protected:
  // Checks a data file of one unit with these records; a cycle with errors
  // is ended at the closing choice.
  Outcome check(const std::vector<Record>& records, bool errors = true, int declared = -1) {
    Drill drill;
    drill.records = records;
    drill.problems = declared;
    dir.write("drill.eds", drill.text());
    dir.remove("drill.log");
    checker = std::make_unique<ControlMain>();
    if (!errors) return runner.run_on(*checker, {kScanReturn, kScanReturn, kScanReturn, kScanReturn});
    return runner.run_on(*checker, {kScanReturn, kScanReturn, kScanReturn, kScanEsc, kScanReturn});
  }

  std::string log() const { return dir.exists("drill.log") ? dir.read("drill.log") : "<no log>"; }

  TempDir dir;
  Runner runner;
  std::unique_ptr<ControlMain> checker;
};

TEST_F(RecordsTest, TwoGoodRecordsAreLines5To14) {
  const Outcome out = check({choice_record(), sentence_record()}, false);
  EXPECT_EQ(checker->cb_problem, 2);
  EXPECT_EQ(checker->cb_errors, 0);
  EXPECT_EQ(checker->cb_line, 15);
  EXPECT_EQ(row_text(out.keys[3], 8), list_row(15, kCycleDone));
  EXPECT_EQ(log(), "<no log>");
}

// A choice record whose choices line has a choice of 21 bytes and whose
// answer word is none of the choices: two findings, both on the choices
// line, each on a row of its own.
TEST_F(RecordsTest, TwoFindingsOnTheChoicesLine) {
  Record r = choice_record();
  r[2] = "apple " + bytes(21, 'o');
  r[3] = "正解は @melon です。";
  const Outcome out = check({r});
  EXPECT_EQ(checker->cb_errors, 2);
  const platform::Screen& end = out.keys[3];
  EXPECT_EQ(row_text(end, 8), list_row(7, "行 選択しデータ不正です。"));
  EXPECT_EQ(row_text(end, 9), list_row(7, " 行 選択しデータ不正です。"));
  EXPECT_EQ(row_text(end, 10), list_row(10, kCycleDone));
  EXPECT_EQ(log(), log_of({"7 行　文字数が多すぎる選択しがある  max 20", "7 行　選択しに正解がありません"}));
}

// A key-in record with four bad lines.
Record four_errors() { return {"0 1", "", "x", "答えを書きなさい", bytes(69, 'e')}; }

// The limit is looked at after each whole record: the ninth error in the
// third record ends the pass there, and that record does not count.
TEST_F(RecordsTest, NinthErrorInTheThirdRecordEndsThePass) {
  Record third = keyin_record();
  third[4] = bytes(69, 'e');
  const Outcome out = check({four_errors(), four_errors(), third, keyin_record()});
  EXPECT_EQ(checker->cb_errors, 9);
  EXPECT_EQ(checker->cb_problem, 2);
  EXPECT_EQ(checker->cb_line, 20);
  EXPECT_EQ(row_text(out.keys[3], 16), list_row(19, " 行 説明行が不正です。"));
  EXPECT_EQ(row_text(out.keys[3], 17), list_row(20, kCycleStopped));
}

TEST_F(RecordsTest, EightErrorsKeepTheOrdinaryEndWording) {
  const Outcome out = check({four_errors(), four_errors(), keyin_record()});
  EXPECT_EQ(checker->cb_errors, 8);
  EXPECT_EQ(checker->cb_problem, 3);
  EXPECT_EQ(row_text(out.keys[3], 16), list_row(20, kCycleDone));
}

// All six judgements of a record fail after eight errors: the count goes
// from 8 to 14 and the list runs down to row 22.
TEST_F(RecordsTest, OneRecordTakesTheCountFrom8To14) {
  Record five = choice_record();  // five errors of the choice kind
  five[1] = "";
  five[2] = "";
  five[3] = "";
  five[4] = bytes(69, 'e');
  Record three = choice_record();  // three more
  three[1] = "";
  three[2] = "apple " + bytes(21, 'o');
  three[4] = bytes(69, 'e');
  Record six = five;
  six[0] = "0";  // the code line too; the choice kind stays
  const Outcome out = check({five, three, six, choice_record()});
  EXPECT_EQ(checker->cb_errors, 14);
  EXPECT_EQ(checker->cb_problem, 2);
  const platform::Screen& end = out.keys[3];
  EXPECT_EQ(row_text(end, 16), list_row(15, " 行 コード行 不正です。"));
  EXPECT_EQ(row_text(end, 21), list_row(19, " 行 説明行が不正です。"));
  EXPECT_EQ(row_text(end, 22), list_row(20, kCycleStopped));
}

// A bad code line leaves the kind of the last good one: the second record
// is judged as a key-in record, so its empty choices line and its key-in
// answer are good.
TEST_F(RecordsTest, BadCodeLineKeepsTheEarlierAnswerKind) {
  Record second = keyin_record();
  second[0] = "0 9";
  check({keyin_record(), second});
  EXPECT_EQ(checker->cb_errors, 1);
  EXPECT_EQ(checker->c_solkind, 1);
  EXPECT_EQ(log(), log_of({"10 行　コード行 数字が設定範囲外"}));

  // Under the choice kind the same record has a bad choices line and no
  // answer among the choices.
  check({choice_record(), second});
  EXPECT_EQ(checker->c_solkind, 0);
  EXPECT_EQ(log(), log_of({"10 行　コード行 数字が設定範囲外", "12 行　選択し行が空行です",
                           "12 行　選択しに正解がありません"}));
}

// Answer lines in whole records, judged by the kind of their record.
TEST_F(RecordsTest, AnswerLinesOfEachKind) {
  struct Case {
    const char* name;
    Record record;
    std::string log;
  };
  auto with_answer = [](Record r, std::string answer) {
    r[3] = std::move(answer);
    return r;
  };
  const Case cases[] = {
      {"key-in: Japanese words whose second bytes are 0x40",
       with_answer(keyin_record(), "病院で @cat を見た。"), "<no log>"},
      {"key-in: ァ and a full-width space in the sentence", with_answer(keyin_record(), "ァ　ア @cat ."),
       "<no log>"},
      {"key-in: @ inside a word", with_answer(keyin_record(), "ab@c @cat ."),
       log_of({"8 行 解答行 @ の含まれる語が不正です",
               "8 行　設問部分が不正。半角英字と（. ' ）以外が使われている"})},
      {"key-in: no question word", with_answer(keyin_record(), "I have a cat ."),
       log_of({"8 行　解答行の設問がありません"})},
      {"choice: @ alone first", with_answer(choice_record(), "正解は @ @apple です。"),
       log_of({"7 行　選択しに正解がありません", "8 行  @の後に語がありません"})},
      {"sentence: end mark attached", with_answer(sentence_record(), "I have a pen."),
       log_of({"8 行　文末のマークは１トークンにしてください"})},
      {"sentence: ends with ?", with_answer(sentence_record(), "Do you have a pen ?"), "<no log>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check({c.record}, c.log != "<no log>");
    EXPECT_EQ(log(), c.log);
  }
}

// No problems declared and no lines after the header: no record is read.
TEST_F(RecordsTest, NoProblemsNoRecords) {
  const Outcome out = check({}, false, 0);
  EXPECT_EQ(checker->cb_problem, 0);
  EXPECT_EQ(row_text(out.keys[3], 8), list_row(5, kCycleDone));
  EXPECT_EQ(row_text(out.keys[3], 2), padded(kNoErrors, 50));
}

}  // namespace
}  // namespace eck::test
