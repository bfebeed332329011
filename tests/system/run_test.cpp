// SPDX-License-Identifier: MIT
// Whole runs from the first screen to the end: the menu, the header prompts,
// the check screen, the closing choice, the editor loop and the final key.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/sn_main.h"
#include "tests/system/run_support.h"

namespace eck::test {
namespace {

using namespace texts;

class RunTest : public ::testing::Test {
 protected:
  TempDir dir;
  Runner runner;
};

// Keys of a run whose one data file is chosen at once and has no errors:
// the menu, the two header prompts, the final key.
const std::vector<int> kCleanRun{kScanReturn, kScanReturn, kScanReturn, kScanReturn};
// The same for a file with errors found after the header, ended at the
// closing choice with ESC.
const std::vector<int> kEndedRun{kScanReturn, kScanReturn, kScanReturn, kScanEsc, kScanReturn};

TEST_F(RunTest, CleanFileFromMenuToFinalKey) {
  Drill drill;
  drill.records = {choice_record(), keyin_record()};
  const std::string data = drill.text();
  dir.write("drill.eds", data);
  const Outcome out = runner.run(kCleanRun);
  ASSERT_EQ(out.keys.size(), 4u);

  // The menu: one file on row 5 with its information line, the cancel line
  // on row 6, the marker on the file.
  const platform::Screen& menu = out.keys[0];
  EXPECT_TRUE(menu.lines25 && menu.cursor_hidden && menu.fkey_line_hidden);
  EXPECT_EQ(row_text(menu, 4), padded(kMenuHeading, 50));
  EXPECT_EQ(menu.text(5, 16, 16), padded("drill.eds", 16));
  EXPECT_EQ(menu.text(5, 32, 34), padded("英単語ドリル 2", 34));
  EXPECT_EQ(row_text(menu, 6), padded(kMenuCancel, 50));
  EXPECT_EQ(menu.text(5, 14, 2), kMarker);
  EXPECT_EQ(menu.text(6, 14, 2), "  ");

  // The first header prompt: banner, line 2 on row 6, both verdicts.
  const platform::Screen& first = out.keys[1];
  EXPECT_EQ(row_text(first, 2), padded(kBanner, 50));
  EXPECT_EQ(first.text(6, 16, 18), padded(kInfoLabel, 18));
  EXPECT_EQ(first.text(6, 34, 32), padded("英単語ドリル 2", 32));
  EXPECT_EQ(row_text(first, 7), padded(kCommentOk, 50));
  EXPECT_EQ(row_text(first, 8), padded(kTokensOk, 50));
  EXPECT_EQ(row_text(first, 9), padded(kPressKey, 50));
  EXPECT_EQ(first.colour(16, 9), 15);

  // The second header prompt.
  const platform::Screen& second = out.keys[2];
  EXPECT_EQ(row_text(second, 9), padded(kTitleOk, 50));
  EXPECT_EQ(row_text(second, 11), padded(kCountOk, 50));
  EXPECT_EQ(row_text(second, 12), padded(kPressKey, 50));

  // The end of the cycle: the counts agree, the list ends with line 15, no
  // errors, and no log.
  const platform::Screen& last = out.keys[3];
  EXPECT_EQ(row_text(last, 2), padded(kNoErrors, 50));
  EXPECT_EQ(row_text(last, 7), padded(kCountsAgree, 50));
  EXPECT_EQ(row_text(last, 8), list_row(15, kCycleDone));
  for (int row = 9; row <= 12; ++row) EXPECT_EQ(row_text(last, row), padded("", 50)) << row;
  EXPECT_FALSE(dir.exists("drill.log"));

  // After the final key the screen is cleared and the colour reset.
  EXPECT_EQ(out.screen.text(2), std::string(80, ' '));
  EXPECT_EQ(out.screen.attribute, 7);
  EXPECT_EQ(dir.read("drill.eds"), data);
}

// The checker object as built: every counter at its start, one Files part
// shared by every layer.
TEST(CheckerObjectTest, FreshObject) {
  auto checker = std::make_unique<ControlMain>();
  const ControlMain& c = *checker;
  struct Counter {
    const char* name;
    long value;
    long start;
  };
  for (const Counter& n : {Counter{"cm_done", c.cm_done, 0}, Counter{"ds_headlines", c.ds_headlines, 0},
                           Counter{"dc_units", c.dc_units, 0}, Counter{"f_problems", c.f_problems, 0},
                           Counter{"cb_errors", c.cb_errors, 0}, Counter{"cb_line", c.cb_line, 0},
                           Counter{"cb_datalines", c.cb_datalines, 0}, Counter{"cb_problem", c.cb_problem, 0},
                           Counter{"cb_recordlines", c.cb_recordlines, 1}, Counter{"cl_count", c.cl_count, 0},
                           Counter{"s_count", c.s_count, 0}, Counter{"df_stop", c.df_stop, 0},
                           Counter{"df_count", c.df_count, 0}})
    EXPECT_EQ(n.value, n.start) << n.name;
  EXPECT_EQ(text_of(c.o_editor), "");
  EXPECT_FALSE(c.ds_input.is_open());

  set_text(static_cast<DppFileGet&>(*checker).f_dataname, "drill.eds");
  EXPECT_EQ(text_of(static_cast<Options&>(*checker).f_dataname), "drill.eds");
  EXPECT_EQ(text_of(static_cast<DataCode&>(*checker).f_dataname), "drill.eds");
  EXPECT_EQ(text_of(static_cast<DataScan&>(*checker).f_dataname), "drill.eds");
}

TEST_F(RunTest, LeavingTheMenuChecksNothing) {
  Drill drill;
  dir.write("a.eds", drill.text());
  dir.write("b.eds", drill.text());
  struct Case {
    const char* name;
    std::vector<int> keys;
  };
  for (const Case& c :
       {Case{"ESC", {kScanEsc, kScanReturn}},
        Case{"RETURN on the cancel line", {kScanDown, kScanDown, kScanReturn, kScanReturn}},
        Case{"cursor down past the end", {kScanDown, kScanDown, kScanDown, kScanReturn, kScanReturn}}}) {
    SCOPED_TRACE(c.name);
    ControlMain checker;
    const Outcome out = runner.run_on(checker, c.keys);
    EXPECT_EQ(checker.cm_done, 1);
    EXPECT_EQ(text_of(checker.f_dataname), "b.eds");  // the last name listed
    const platform::Screen& final_wait = out.keys.back();
    EXPECT_NE(row_text(final_wait, 2), padded(kBanner, 50));
    EXPECT_EQ(row_text(final_wait, 6), padded("", 50));  // no data information row
    EXPECT_EQ(row_text(final_wait, 4), padded("", 50));  // the menu is gone
    EXPECT_EQ(row_text(final_wait, 9), padded("", 50));  // no header prompt
  }
  EXPECT_FALSE(dir.exists("a.log"));
}

TEST_F(RunTest, NoDataFileShowsNoMenuAndWaitsForTheFinalKey) {
  dir.write("notes.txt", "not a data file\n");
  const Outcome out = runner.run({kScanReturn});
  ASSERT_EQ(out.keys.size(), 1u);
  EXPECT_EQ(row_text(out.keys[0], 4), padded("", 50));
  EXPECT_EQ(row_text(out.keys[0], 5), padded("", 50));
}

// The file under the marker is the one checked, whichever of the listed
// files it is.
TEST_F(RunTest, TheMarkedFileIsChecked) {
  Drill first;
  first.title = "一つ目";
  Drill second;
  second.title = "二つ目";
  dir.write("a.eds", first.text());
  dir.write("b.eds", second.text());
  struct Case {
    const char* name;
    std::vector<int> keys;
    int marked_row;
    std::string info;
    std::string dataname;
  };
  for (const Case& c :
       {Case{"RETURN at once", {kScanReturn, kScanReturn, kScanReturn, kScanReturn}, 5, "一つ目 0", "a.eds"},
        Case{"cursor down",
             {kScanDown, kScanReturn, kScanReturn, kScanReturn, kScanReturn},
             6,
             "二つ目 0",
             "b.eds"}}) {
    SCOPED_TRACE(c.name);
    ControlMain checker;
    const Outcome out = runner.run_on(checker, c.keys);
    // The screen as RETURN was pressed in the menu.
    const platform::Screen& menu = out.keys[c.keys.size() - 4];
    EXPECT_EQ(menu.text(c.marked_row, 14, 2), kMarker);
    EXPECT_EQ(menu.text(11 - c.marked_row, 14, 2), "  ");
    EXPECT_EQ(out.keys[c.keys.size() - 3].text(6, 34, 32), padded(c.info, 32));
    EXPECT_EQ(text_of(checker.f_dataname), c.dataname);
    EXPECT_EQ(checker.cm_done, 1);  // after the cycle without errors
  }
}

// A comment line of 69 bytes fails the first header pass: two errors, the
// other passes skipped, the end message on row 10 beside line 2.
TEST_F(RunTest, LongCommentStopsAfterTheFirstHeaderPass) {
  Drill drill;
  drill.comment = bytes(69);
  drill.records = {choice_record()};
  dir.write("drill.eds", drill.text());
  const Outcome out = runner.run({kScanReturn, kScanReturn, kScanEsc, kScanReturn});
  ASSERT_EQ(out.keys.size(), 4u);
  EXPECT_EQ(row_text(out.keys[1], 7), padded(kCommentLong, 50));
  const platform::Screen& choice = out.keys[2];
  EXPECT_EQ(row_text(choice, 2), padded(kPleaseCorrect, 50));
  EXPECT_EQ(row_text(choice, 3), padded(kStartEditor, 50).replace(0, 2, kMarker));
  EXPECT_EQ(row_text(choice, 4), padded(kEndSystem, 50));
  EXPECT_EQ(row_text(choice, 10), list_row(2, kCycleDone));
  EXPECT_EQ(row_text(choice, 8), padded(kTokensOk, 50));  // nothing of a later pass
  EXPECT_EQ(dir.read("drill.log"), std::string(kCommentLongLog) + "\r\n");
}

// A title of 21 bytes fails the second header pass, which says so at its
// prompt; rows 9 to 12 are blank again afterwards.
TEST_F(RunTest, LongTitleStopsAfterTheSecondHeaderPass) {
  Drill drill;
  drill.title = bytes(21, 't');
  dir.write("drill.eds", drill.text());
  const Outcome out = runner.run({kScanReturn, kScanReturn, kScanReturn, kScanEsc, kScanReturn});
  ASSERT_EQ(out.keys.size(), 5u);
  const platform::Screen& prompt = out.keys[2];
  EXPECT_EQ(row_text(prompt, 9), padded(kTitleLong, 50));
  EXPECT_EQ(row_text(prompt, 11), padded(kCountOk, 50));
  EXPECT_EQ(row_text(prompt, 12), padded(kStoppedPressKey, 50));
  const platform::Screen& choice = out.keys[3];
  EXPECT_EQ(row_text(choice, 9), list_row(2, kCycleDone));
  for (int row = 10; row <= 12; ++row) EXPECT_EQ(row_text(choice, row), padded("", 50)) << row;
  EXPECT_EQ(dir.read("drill.log"), std::string(kTitleLong) + "\r\n");
}

// ------------------------------------------------------------ the log

// Five choice records each of which logs six findings for two errors: the
// limit is passed in the fifth, which logs the 25th to 30th lines; an
// explanation line too long there adds a 31st.
Record noisy_record() {
  std::string choices = "apple";
  for (int i = 0; i < 13; ++i) choices += " banana";
  choices += " " + bytes(25, 'c');  // 15 choices, one of 25 bytes, 122 bytes in all
  std::string answer = "@apple @";
  for (int i = 0; i < 11; ++i) answer += " @x";
  answer += " " + bytes(40, 'z');  // 13 question words, one @ alone, 82 bytes
  return {"0 0", "「りんご」を表す英単語を選びなさい。", choices, answer, "説明"};
}

std::vector<std::string> log_lines(const std::string& log) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < log.size()) {
    std::size_t end = log.find("\r\n", pos);
    if (end == std::string::npos) {
      out.push_back(log.substr(pos) + "<no line end>");
      break;
    }
    out.push_back(log.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

TEST_F(RunTest, LogKeepsTheFirst29LinesAndTheLastOne) {
  struct Case {
    bool long_explanation;
    std::string line29;
    std::string line30;
  };
  for (const Case& c : {Case{false, "28 行  @の後に語がありません", "28 行　解答行設問数が不正  Max  12"},
                        Case{true, "28 行  @の後に語がありません", "29 行　説明行の文字数が多い max  68"}}) {
    SCOPED_TRACE(c.long_explanation ? "31 lines" : "30 lines");
    Drill drill;
    drill.records.assign(5, noisy_record());
    if (c.long_explanation) drill.records[4][4] = bytes(69, 'e');
    dir.write("drill.eds", drill.text());
    const Outcome out = runner.run(kEndedRun);
    const std::vector<std::string> log = log_lines(dir.read("drill.log"));
    ASSERT_EQ(log.size(), 30u);
    EXPECT_EQ(log[0], "7 行　選択し行の文字数が不正 max 90");
    EXPECT_EQ(log[28], c.line29);
    EXPECT_EQ(log[29], c.line30);
    // Ten or eleven errors: the interrupted wording, beside line 30.
    const int errors = c.long_explanation ? 11 : 10;
    EXPECT_EQ(row_text(out.keys[3], 8 + errors), list_row(30, kCycleStopped));
  }
}

TEST_F(RunTest, LogIsNamedAfterTheDataFileAndReplacedWhole) {
  struct Case {
    std::string data;
    std::string log;
  };
  Drill drill;
  drill.problems = 1;  // no records: one error, two log lines
  const std::string expected = std::string(kLinesMissing) + "\r\n0" + std::string(kRealCount) + "\r\n";
  for (const Case& c :
       {Case{"DRILL.EDS", "DRILL.log"}, Case{"unit.1.eds", "unit.log"}, Case{"lesson.eds", "lesson.log"}}) {
    SCOPED_TRACE(c.data);
    TempDir own;
    own.write(c.data, drill.text());
    // An earlier, longer log of the same name.
    own.write(c.log, std::string(2000, 'x') + "\r\n");
    runner.run(kEndedRun);
    EXPECT_EQ(own.read(c.log), expected);
  }
}

// ------------------------------------------------------------ the editor

// A data file with one error after the header: the declared count is one
// more than the records.
std::string one_error_file() {
  Drill drill;
  drill.problems = 2;
  drill.records = {choice_record()};
  return drill.text();
}

TEST_F(RunTest, EditorThatCannotBeUsedEndsTheRun) {
  dir.script("fails", "exit 1");
  struct Case {
    const char* name;
    bool write_settings;
    std::string settings;
    std::string_view message;
  };
  for (const Case& c :
       {Case{"no eck.sys", false, "", kNoEditor}, Case{"eck.sys without a name", true, "0 0\n", kNoEditor},
        Case{"editor not on PATH", true, "0 0 noeditor\n", kEditorFailed},
        Case{"editor ends with status 1", true, "0 0 fails\n", kEditorFailed}}) {
    SCOPED_TRACE(c.name);
    dir.remove("eck.sys");
    if (c.write_settings) dir.write("eck.sys", c.settings);
    dir.write("drill.eds", one_error_file());
    // Menu, two prompts, RETURN on the editor, the final key.
    const Outcome out = runner.run({kScanReturn, kScanReturn, kScanReturn, kScanReturn, kScanReturn});
    ASSERT_EQ(out.keys.size(), 5u);
    EXPECT_EQ(row_text(out.keys[4], 3), padded(c.message, 50));
    EXPECT_TRUE(dir.exists("drill.log"));
  }
}

// The editor gets the data file and the log; once it returns with status 0
// the same file is checked again, from an empty screen and an empty log.
TEST_F(RunTest, SuccessfulEditorLeadsToASecondCycleOnTheNewContent) {
  ECK_NEEDS_SHELL();
  // Written with CR LF line ends: the name has no carriage return after it.
  dir.write("eck.sys", "0\r\n0\r\nfix\r\n");
  dir.script("fix", "printf '%s\\n' \"$#\" \"$1\" \"$2\" > args.txt\ncp next.txt \"$1\"");
  Drill first;
  first.comment = bytes(69);
  dir.write("drill.eds", first.text());
  Drill second;
  second.title = bytes(21, 't');
  dir.write("next.txt", second.text());

  // Menu, first prompt, RETURN on the editor; then the second cycle's two
  // prompts, ESC at its closing choice, the final key.
  const Outcome out =
      runner.run({kScanReturn, kScanReturn, kScanReturn, kScanReturn, kScanReturn, kScanEsc, kScanReturn});
  ASSERT_EQ(out.keys.size(), 7u);
  EXPECT_EQ(dir.read("args.txt"), "2\ndrill.eds\ndrill.log\n");

  // The second cycle's first prompt: the new comment line passes, and the
  // first cycle's list (row 10) and choice rows are gone.
  const platform::Screen& again = out.keys[3];
  EXPECT_EQ(row_text(again, 2), padded(kBanner, 50));
  EXPECT_EQ(row_text(again, 3), padded("", 50));
  EXPECT_EQ(row_text(again, 7), padded(kCommentOk, 50));
  EXPECT_EQ(row_text(again, 10), padded("", 50));
  // The log holds the second cycle's finding only.
  EXPECT_EQ(dir.read("drill.log"), std::string(kTitleLong) + "\r\n");
  EXPECT_EQ(row_text(out.keys[5], 9), list_row(2, kCycleDone));
}

TEST_F(RunTest, ChoosingTheEndKeepsTheLogAndEndsAfterOneKey) {
  dir.write("eck.sys", "0 0 fails\n");
  dir.script("fails", "touch ran.txt; exit 1");
  dir.write("drill.eds", one_error_file());
  const Outcome out =
      runner.run({kScanReturn, kScanReturn, kScanReturn, kScanDown, kScanReturn, kScanReturn});
  ASSERT_EQ(out.keys.size(), 6u);
  EXPECT_EQ(out.keys[4].text(4, 16, 2), kMarker);
  EXPECT_TRUE(dir.exists("drill.log"));
  EXPECT_FALSE(dir.exists("ran.txt"));
  // The choice rows stay while the run waits for its last key.
  EXPECT_EQ(row_text(out.keys[5], 2), padded(kPleaseCorrect, 50));
}

}  // namespace
}  // namespace eck::test
