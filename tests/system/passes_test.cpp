// SPDX-License-Identifier: MIT
// The passes over a data file in whole runs: line 2 read as words, the code
// information, the problem count, and a data file that cannot be read
// after the menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_services.h"
#include "platform/testing/line_rule.h"
#include "src/sn_main.h"
#include "tests/system/run_support.h"

namespace eck::test {
namespace {

using namespace texts;

class PassesTest : public ::testing::Test {
 protected:
  // A run on a file of these units and one good record, ended at the
  // closing choice.
  Outcome run_with_units(ControlMain& checker, std::vector<std::string> units) {
    Drill drill;
    drill.units = std::move(units);
    drill.records = {choice_record()};
    dir.write("drill.eds", drill.text());
    return runner.run_on(checker, {kScanReturn, kScanReturn, kScanReturn, kScanEsc, kScanReturn});
  }

  TempDir dir;
  Runner runner;
};

const std::vector<int> kCleanRun{kScanReturn, kScanReturn, kScanReturn, kScanReturn};
const std::vector<int> kEndedRun{kScanReturn, kScanReturn, kScanReturn, kScanEsc, kScanReturn};

// The declared number is read from line 2 as C reads a number: a leading 0
// means octal, 0x hexadecimal, and reading stops at the first other byte.
// Each file holds as many records as the number should be, so a number read
// wrong shows as a count that does not agree.
TEST_F(PassesTest, DeclaredNumberIsReadAsCReadsIt) {
  struct Case {
    std::string written;
    int records;
  };
  // The number is worked out in 32 bits and its low 16 bits are kept.
  for (const Case& c : {Case{"012", 10}, Case{"0x14", 20}, Case{"12abc", 12}, Case{"+3", 3},
                        Case{"65546", 10}, Case{"4294967306", 10}}) {
    SCOPED_TRACE(c.written);
    Drill drill;
    drill.records.assign(static_cast<std::size_t>(c.records), choice_record());
    std::vector<std::string> file = drill.line_list();
    file[1] = "title " + c.written;
    dir.write("drill.eds", lines(file));
    ControlMain checker;
    const Outcome out = runner.run_on(checker, kCleanRun);
    EXPECT_EQ(checker.f_problems, c.records);
    EXPECT_EQ(row_text(out.keys[3], 7), padded(kCountsAgree, 50));
    EXPECT_EQ(row_text(out.keys[3], 2), padded(kNoErrors, 50));
  }
}

// A second word that is no number leaves the declared number as it was: 0
// in the first cycle, the number of the earlier cycle in a later one.
TEST_F(PassesTest, NoNumberOnLine2KeepsTheEarlierOne) {
  ECK_NEEDS_SHELL();
  dir.write("eck.sys", "0 0 fix\n");
  dir.script("fix", "cp next.txt \"$1\"");
  Drill first;
  first.problems = 3;  // no records: lines are missing
  dir.write("drill.eds", first.text());
  Drill second;
  second.records.assign(3, sentence_record());
  std::vector<std::string> next = second.line_list();
  next[1] = "title word";
  dir.write("next.txt", lines(next));

  ControlMain checker;
  const Outcome out = runner.run_on(
      checker, {kScanReturn, kScanReturn, kScanReturn, kScanReturn, kScanReturn, kScanReturn, kScanReturn});
  EXPECT_EQ(checker.f_problems, 3);
  EXPECT_EQ(row_text(out.keys[6], 7), padded(kCountsAgree, 50));
  EXPECT_EQ(row_text(out.keys[6], 2), padded(kNoErrors, 50));

  // And in the first cycle of a run the number stays 0.
  dir.write("drill.eds", lines(next));
  ControlMain fresh;
  const Outcome once = runner.run_on(fresh, kEndedRun);
  EXPECT_EQ(fresh.f_problems, 0);
  EXPECT_EQ(row_text(once.keys[3], 7), padded(kTooManyLines, 50));
}

// A later cycle whose unit count line and code line have turned bad goes on
// with the units and the answer kind the earlier cycle left: the header is
// still five lines long, and the key-in record is judged as key-in.
TEST_F(PassesTest, UnitsAndAnswerKindStayFromTheEarlierCycle) {
  ECK_NEEDS_SHELL();
  dir.write("eck.sys", "0 0 fix\n");
  dir.script("fix", "cp next.txt \"$1\"");
  Drill first;
  first.units = {"名詞", "動詞"};
  first.records = {keyin_record()};
  first.records[0][4] = bytes(69, 'e');  // an explanation too long
  dir.write("drill.eds", first.text());
  Drill second = first;
  second.records[0] = keyin_record();
  second.records[0][0] = "0 9";
  std::vector<std::string> next = second.line_list();
  next[2] = "x";
  dir.write("next.txt", lines(next));

  ControlMain checker;
  const Outcome out = runner.run_on(checker, {kScanReturn, kScanReturn, kScanReturn, kScanReturn, kScanReturn,
                                              kScanReturn, kScanEsc, kScanReturn});
  EXPECT_EQ(checker.dc_units, 2);
  EXPECT_EQ(checker.ds_headlines, 5);
  EXPECT_EQ(checker.c_solkind, 1);
  EXPECT_EQ(checker.cb_errors, 2);
  EXPECT_EQ(row_text(out.keys[6], 7), padded(kCountsAgree, 50));
  // The bad unit count line leaves the line number at 4 for the record.
  EXPECT_EQ(dir.read("drill.log"),
            log_of({"3 行　単元数に数字以外が使われている", "4 行　コード行 数字が設定範囲外"}));
}

// Three units whose second name holds a space: that line and the closing
// hint are the two errors, and the record passes do not run.
TEST_F(PassesTest, BadUnitNameEndsTheCodeInformationPass) {
  ControlMain checker;
  const Outcome out = run_with_units(checker, {"名詞", "動 詞", "形容詞"});
  EXPECT_EQ(checker.cb_errors, 2);
  EXPECT_EQ(checker.dc_units, 3);
  const platform::Screen& choice = out.keys[3];
  EXPECT_EQ(row_text(choice, 8), list_row(5, " 行 単元名が不正です。"));
  EXPECT_EQ(row_text(choice, 9), list_row(6, kChecking));
  EXPECT_EQ(row_text(choice, 10), list_row(7, kCycleDone));
  EXPECT_EQ(row_text(choice, 7), padded(kCommentOk, 50));  // the count pass did not run
  EXPECT_EQ(dir.read("drill.log"), log_of({"5 行　単元名に半角スペースが使われている", kCheckUnitCount}));
}

// Nine bad unit names pass the error limit: the pass stops after the ninth,
// so the last three names are never judged, and adds its closing hint.
TEST_F(PassesTest, ErrorLimitStopsTheUnitNames) {
  ControlMain checker;
  const Outcome out = run_with_units(checker, std::vector<std::string>(12, "名 詞"));
  EXPECT_EQ(checker.dc_units, 12);
  EXPECT_EQ(checker.cb_errors, 10);
  EXPECT_EQ(checker.cb_line, 13);
  const platform::Screen& choice = out.keys[3];
  EXPECT_EQ(row_text(choice, 16), list_row(12, " 行 単元名が不正です。"));
  EXPECT_EQ(row_text(choice, 17), padded("", 50));  // line 13 was not judged
  EXPECT_EQ(row_text(choice, 18), list_row(13, kCycleStopped));
  std::vector<std::string> log;
  for (int line = 4; line <= 12; ++line)
    log.push_back(std::to_string(line) + " 行　単元名に半角スペースが使われている");
  log.emplace_back(kCheckUnitCount);
  std::string expected;
  for (const std::string& l : log) expected += l + "\r\n";
  EXPECT_EQ(dir.read("drill.log"), expected);
}

// A unit count of 0 is an error, but the check goes on with the units as
// the last good unit count line of the run left them: none at first.
TEST_F(PassesTest, UnitCountOfZeroGoesOnWithTheEarlierUnits) {
  Drill drill;
  drill.units = {};
  std::vector<std::string> file = drill.line_list();
  file[2] = "0";
  dir.write("drill.eds", lines(file));
  ControlMain checker;
  const Outcome out = runner.run_on(checker, kEndedRun);
  EXPECT_EQ(checker.dc_units, 0);
  EXPECT_EQ(checker.ds_headlines, 3);
  EXPECT_EQ(checker.cb_errors, 1);
  const platform::Screen& choice = out.keys[3];
  EXPECT_EQ(row_text(choice, 7), padded(kCountsAgree, 50));
  EXPECT_EQ(row_text(choice, 9), list_row(4, kCycleDone));
  EXPECT_EQ(dir.read("drill.log"), log_of({"3 行　単元数の指定が範囲外です  1～12"}));
}

// ------------------------------------------------------------ problem count

// The lines after the header against the declared problems, five lines
// each, with two problems declared unless the case says otherwise.
TEST_F(PassesTest, LinesAfterTheHeaderAgainstTheDeclaredProblems) {
  struct Case {
    const char* name;
    int declared;
    int records;  // whole good records
    int extra;    // lines after them ("x"), or -1: the last record's last line missing
    bool trailing_empty;
    std::string_view row7;
    std::string log;  // empty: no log written
  };
  const std::string missing = log_of({kLinesMissing, std::string("1") + std::string(kRealCount)});
  const std::string surplus = log_of({kSurplusLines, kSurplusHint});
  const Case cases[] = {
      {"10 lines", 2, 2, 0, false, kCountsAgree, ""},
      {"9 lines", 2, 2, -1, false, kLinesMissing, missing},
      {"11 lines", 2, 2, 1, false, kSurplusLines, ""},
      {"14 lines", 2, 2, 4, false, kSurplusLines, ""},
      {"15 lines", 2, 3, 0, false, kTooManyLines,
       log_of({kTooManyLines, std::string("3") + std::string(kRealCount)})},
      {"an empty line too many", 2, 2, 0, true, kSurplusLines, ""},
      {"0 declared, no lines", 0, 0, 0, false, kCountsAgree, ""},
      {"0 declared, 4 lines", 0, 0, 4, false, kSurplusLines, ""},
      {"0 declared, 5 lines", 0, 1, 0, false, kTooManyLines,
       log_of({kTooManyLines, std::string("1") + std::string(kRealCount)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.remove("drill.log");
    Drill drill;
    drill.problems = c.declared;
    drill.records.assign(static_cast<std::size_t>(c.records), choice_record());
    std::vector<std::string> file = drill.line_list();
    if (c.extra < 0) file.pop_back();
    for (int i = 0; i < c.extra; ++i) file.push_back("x");
    std::string text = lines(file);
    if (c.trailing_empty) text += "\n";
    dir.write("drill.eds", text);
    const bool errors = !c.log.empty();
    const Outcome out = runner.run(errors ? kEndedRun : kCleanRun);
    const platform::Screen& end = out.keys[3];
    EXPECT_EQ(row_text(end, 7), padded(c.row7, 50));
    EXPECT_EQ(row_text(end, 2), padded(errors ? kPleaseCorrect : kNoErrors, 50));
    if (errors) {
      EXPECT_EQ(dir.read("drill.log"), c.log);
    } else {
      // Surplus lines alone are only a warning: no log is written, and they
      // are not read as records.
      EXPECT_FALSE(dir.exists("drill.log"));
      EXPECT_EQ(row_text(end, 8), list_row(5 + 5 * std::min(c.records, c.declared), kCycleDone));
    }
  }
}

// A count that wrapped round at 16 bits would take 65546 lines for 10 and
// find them agreeing with two problems.
TEST_F(PassesTest, TensOfThousandsOfSurplusLinesAreAlwaysTooMany) {
  Drill drill;
  drill.problems = 2;
  drill.records = {choice_record(), choice_record()};
  std::string text = drill.text();
  text.append(65536, '\n');
  dir.write("drill.eds", text);
  ControlMain checker;
  const Outcome out = runner.run_on(checker, kEndedRun);
  EXPECT_EQ(checker.cb_datalines, 65546);
  EXPECT_EQ(row_text(out.keys[3], 7), padded(kTooManyLines, 50));
  EXPECT_EQ(dir.read("drill.log"), log_of({kTooManyLines, std::string("13109") + std::string(kRealCount)}));
}

// ------------------------------------------------------------ unreadable

// Files that fail to open from the nth opening of the data file on: the
// menu reads the file first, then every pass opens it afresh.
class FailingFiles : public platform::FileSystem {
 public:
  explicit FailingFiles(int fail_from) : fail_from_(fail_from) {}
  std::unique_ptr<platform::InputFile> open_read(std::string_view name) override {
    if (name == "drill.eds" && ++opened_ >= fail_from_) return nullptr;
    return platform::host_files().open_read(name);
  }
  std::unique_ptr<platform::OutputFile> create(std::string_view name) override {
    return platform::host_files().create(name);
  }

 private:
  int fail_from_;
  int opened_ = 0;
};

// The data file is read once, by the first pass, and every pass takes
// those bytes: a file that cannot be opened after that is checked whole as
// it was, and a clean one ends clean.
TEST_F(PassesTest, DataFileReadOnceForEveryPass) {
  Drill drill;
  drill.records = {choice_record(), keyin_record()};
  dir.write("drill.eds", drill.text());
  FailingFiles files(3);  // the menu's read, the first pass's, then none
  Runner failing = runner;
  failing.files = &files;
  ControlMain checker;
  const Outcome out = failing.run_on(checker, kCleanRun);
  EXPECT_EQ(out.errors, "");
  EXPECT_EQ(checker.cb_errors, 0);
  EXPECT_EQ(checker.cb_problem, 2);
  EXPECT_FALSE(checker.ds_unreadable);
}

// A file too large to be held in memory is opened by each pass afresh. A
// pass after the header passes that cannot open it has not found it free of
// errors: it counts one, so the cycle ends with the log and the closing
// choice.
TEST_F(PassesTest, DataFileThatCannotBeOpenedAfterTheHeaderIsNoCleanCheck) {
  struct Case {
    const char* pass;
    int fail_from;  // the menu's read, the first pass's look at the size, then one a pass
    std::string message;
  };
  Drill drill;
  drill.records = {choice_record(), keyin_record()};
  dir.write("drill.eds", platform::past_memory_bound(drill.text()));
  for (const Case& c : {Case{"code information", 5, "Cannot open input file.\n"},
                        Case{"problem count", 6, "Cannot open datin file.\n"},
                        Case{"problem records", 7, "Cannot open input file.\n"}}) {
    SCOPED_TRACE(c.pass);
    dir.remove("drill.log");
    FailingFiles files(c.fail_from);
    Runner failing = runner;
    failing.files = &files;
    ControlMain checker;
    const Outcome out = failing.run_on(checker, kEndedRun);
    EXPECT_EQ(out.errors, c.message);
    EXPECT_EQ(checker.cb_errors, 1);
    EXPECT_TRUE(checker.ds_unreadable);
    EXPECT_EQ(row_text(out.keys[3], 2), padded(kPleaseCorrect, 50));
    EXPECT_TRUE(dir.exists("drill.log"));
  }
}

// The header passes return silently when they cannot open the file; the
// run counts them as errors: two for the first, one for the second. Once
// the first pass has read a file held in memory, its removal changes
// nothing more.
TEST_F(PassesTest, DataFileRemovedDuringTheHeaderPasses) {
  struct Case {
    const char* when;
    bool large;
    std::size_t removed_at_key;
    std::vector<int> keys;
    int errors;
  };
  for (const Case& c :
       {Case{"after the menu", false, 0, {kScanReturn, kScanEsc, kScanReturn}, 2},
        Case{"after the menu, a large file", true, 0, {kScanReturn, kScanEsc, kScanReturn}, 2},
        Case{"at the first prompt, a large file",
             true,
             1,
             {kScanReturn, kScanReturn, kScanEsc, kScanReturn},
             1},
        Case{"at the second prompt, a large file", true, 2, kEndedRun, 1}}) {
    SCOPED_TRACE(c.when);
    Drill drill;
    drill.records = {choice_record()};
    dir.write("drill.eds", c.large ? platform::past_memory_bound(drill.text()) : drill.text());
    dir.remove("drill.log");
    Runner removing = runner;
    removing.on_key = [&](std::size_t key) {
      if (key == c.removed_at_key) dir.remove("drill.eds");
    };
    ControlMain checker;
    const Outcome out = removing.run_on(checker, c.keys);
    EXPECT_EQ(checker.cb_errors, c.errors);
    EXPECT_TRUE(checker.ds_unreadable);
    EXPECT_EQ(row_text(out.keys[out.keys.size() - 2], 2), padded(kPleaseCorrect, 50));
    // No findings: the log is written empty.
    EXPECT_EQ(dir.read("drill.log"), "");
  }
  for (std::size_t key : {1, 2}) {
    SCOPED_TRACE(key);
    Drill drill;
    drill.records = {choice_record()};
    dir.write("drill.eds", drill.text());
    Runner removing = runner;
    removing.on_key = [&](std::size_t k) {
      if (k == key) dir.remove("drill.eds");
    };
    ControlMain checker;
    removing.run_on(checker, kCleanRun);
    EXPECT_EQ(checker.cb_errors, 0);
    EXPECT_EQ(checker.cb_problem, 1);
    EXPECT_FALSE(checker.ds_unreadable);
  }
}

TEST_F(PassesTest, ReadableFileIsNotMarkedUnreadable) {
  Drill drill;
  drill.problems = 1;
  dir.write("drill.eds", drill.text());
  ControlMain checker;
  const Outcome out = runner.run_on(checker, kEndedRun);
  EXPECT_FALSE(checker.ds_unreadable);
  EXPECT_EQ(out.errors, "");
}

}  // namespace
}  // namespace eck::test
