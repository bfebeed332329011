// SPDX-License-Identifier: MIT
// The error log: its lines in memory, the cap at 30 lines, the log file
// named after the data file, and the findings reported to a listener.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/testing/memfs.h"
#include "src/sn_chk.h"
#include "tests/system/console_support.h"

namespace eck::test {
namespace {

// Tests how Check collects log lines and cl_save writes them out. Lines enter through the cl_talk
// family, which counts them in cl_count and also tells cl_sink when one is set; cl_save then
// derives f_logname from f_dataname and creates that file through the installed services. Most
// tests use this fixture's in-memory file system, while HostLogTest repeats the saving on real
// files. A test must set f_dataname before it saves.
class LogTest : public ConsoleTest {
 protected:
  LogTest() { use_files(&files_); }
  platform::MemoryFileSystem files_;
  Check log_;
};

// cl_init alone does not empty the log: the text becomes a single blank, but cl_count stays 1, so
// held_lines would still return one line.
TEST_F(LogTest, InitBlanksEveryLineAndKeepsTheCount) {
  log_.cl_talk("a finding");
  log_.cl_init();
  EXPECT_EQ(log_.cl_count, 1);
  for (const Line& line : log_.cl_lines) EXPECT_EQ(text_of(line), " ");
}

// cl_talkg puts the current cb_line in front of its text, cl_talkn the number it is given, and
// cl_talk nothing.
TEST_F(LogTest, NumberedLinesStartWithTheWholeNumber) {
  log_.cb_line = 57;
  log_.cl_talkg(" 行　解答行が空行です");
  log_.cl_talkn(120, " が実際の問題数です。");
  log_.cb_line = 3;
  log_.cl_talkg(" 行　設問行が空行です");
  log_.cl_talkn(-5, " x");
  log_.cl_talk("コード数が正しいかも確認して下さい");
  // Six digits are more than cv_number holds, yet the log line must show them all, so the line
  // cannot depend on that buffer.
  log_.cl_talkn(123456, " が実際の問題数です。");
  EXPECT_EQ(held_lines(log_), (std::vector<std::string>{
                                  "57 行　解答行が空行です",
                                  "120 が実際の問題数です。",
                                  "3 行　設問行が空行です",
                                  "-5 x",
                                  "コード数が正しいかも確認して下さい",
                                  "123456 が実際の問題数です。",
                              }));
  // The number buffer keeps what its five bytes hold, and no more.
  EXPECT_EQ(text_of(log_.cv_number), "1234");
}

// With 35 lines added, 1 to 29 stay and the last slot is overwritten by 30, 31 and so on, ending
// with 35; cl_count stops at 30.
TEST_F(LogTest, From31stLineOnTheLastLineIsReplaced) {
  struct Case {
    int added;
    std::vector<int> kept;  // which of the added lines stay, from 1
  };
  std::vector<int> first29;
  for (int i = 1; i <= 29; ++i) first29.push_back(i);
  auto with = [&](int last) {
    std::vector<int> v = first29;
    v.push_back(last);
    return v;
  };
  // Exactly full, one over and several over. The cases save to the same CAP.log, so each save must
  // also replace the one before.
  const Case cases[] = {{30, with(30)}, {31, with(31)}, {35, with(35)}};
  for (const Case& c : cases) {
    Check log;
    set_text(log.f_dataname, "CAP.EDS");
    for (int i = 1; i <= c.added; ++i) log.cl_talkn(i, " line");
    std::vector<std::string> want;
    std::string file;
    for (int k : c.kept) {
      want.push_back(std::to_string(k) + " line");
      file += want.back() + "\r\n";
    }
    EXPECT_EQ(held_lines(log), want) << c.added << " lines added";
    EXPECT_EQ(log.cl_count, 30);
    // And the log file holds the same 30 lines.
    EXPECT_EQ(log.cl_save(), 0);
    EXPECT_EQ(files_.files["CAP.log"], file) << c.added << " lines added";
  }
}

// The name is cut at its first dot, not its last, so "a.b.eds" gives "a.log"; a name without a dot
// just gains ".log".
TEST_F(LogTest, SavedUnderTheNamePartWithEachLineEndedByCrLf) {
  struct Case {
    std::string dataname;
    std::string logname;
  };
  const Case cases[] = {
      {"DRILL01.EDS", "DRILL01.log"},
      {"drill", "drill.log"},
      {"a.b.eds", "a.log"},
      {"ドリル１.eds", "ドリル１.log"},
      {std::string(250, 'n') + ".eds", std::string(250, 'n') + ".log"},  // longer than a token buffer
  };
  for (const Case& c : cases) {
    Check log;
    set_text(log.f_dataname, c.dataname);
    log.cl_talk("コメント行が長すぎます。max 68 ");
    log.cb_line = 9;
    log.cl_talkg(" 行　説明行の文字数が多い max  68");
    EXPECT_EQ(log.cl_save(), 0);
    EXPECT_EQ(text_of(log.f_logname), c.logname);
    // Stops here if the file is absent, because the [] below would insert an empty entry under
    // that name.
    ASSERT_TRUE(files_.files.count(c.logname)) << c.logname;
    EXPECT_EQ(files_.files[c.logname],
              "コメント行が長すぎます。max 68 \r\n9 行　説明行の文字数が多い max  68\r\n");
    EXPECT_EQ(log.cl_count, 2) << "saving keeps the lines";
  }
  EXPECT_EQ(errors(), "");
}

// Saving with cl_count at 0 still creates the file, so findings from an earlier check do not
// outlive a check that found none.
TEST_F(LogTest, ACycleWithoutLinesWritesAnEmptyLogOverAnOlderOne) {
  files_.files["DRILL.log"] = "1 old line\r\n2 old line\r\n3 old line\r\n";
  set_text(log_.f_dataname, "DRILL.EDS");
  EXPECT_EQ(log_.cl_save(), 0);
  EXPECT_EQ(files_.files["DRILL.log"], "");
}

// f_logname is filled in even though the open fails, and the held lines stay in memory.
TEST_F(LogTest, ALogThatCannotBeCreatedIsReportedOnTheErrorStream) {
  files_.read_only = true;
  set_text(log_.f_dataname, "DRILL.EDS");
  log_.cl_talk("x");
  EXPECT_EQ(log_.cl_save(), 1);
  EXPECT_EQ(errors(), "Cannot open ErrorRecord.\n");
  EXPECT_EQ(text_of(log_.f_logname), "DRILL.log") << "the editor still gets the log name";
  EXPECT_EQ(log_.cl_count, 1);
}

// A file system whose files take no bytes, as on a full disk.
class FullDisk : public platform::FileSystem {
 public:
  class Out : public platform::OutputFile {
   public:
    // Creating the file succeeds, so the failure shows only in the results of write and close,
    // which cl_save has to look at.
    bool write(std::string_view) override { return false; }
    bool close() override { return false; }
  };
  std::unique_ptr<platform::InputFile> open_read(std::string_view) override { return nullptr; }
  std::unique_ptr<platform::OutputFile> create(std::string_view) override { return std::make_unique<Out>(); }
};

// A failed write gives the same return value and message as a failed open.
TEST_F(LogTest, ALogThatDidNotReachTheDiskIsNotReportedAsWritten) {
  FullDisk disk;
  use_files(&disk);
  set_text(log_.f_dataname, "DRILL.EDS");
  log_.cl_talk("x");
  EXPECT_EQ(log_.cl_save(), 1);
  EXPECT_EQ(errors(), "Cannot open ErrorRecord.\n");
}

// The host's own files in a fresh directory made the current one.
class HostLogTest : public ConsoleTest {
 protected:
  HostLogTest() {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("eck-log-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // Must be read before the switch below, as the destructor returns to it. The switch is needed
    // because the log name is relative and lands in the current directory.
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    use_files(&platform::host_files());
  }
  ~HostLogTest() override {
    // Leaves the directory before deleting it, so the process is not left in one that no longer
    // exists.
    std::filesystem::current_path(saved_);
    std::filesystem::remove_all(dir_);
  }
  static std::string read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::filesystem::path dir_, saved_;
};

TEST_F(HostLogTest, LongerOlderLogIsReplacedCompletely) {
  {
    std::ofstream old(dir_ / "unit3.log", std::ios::binary);
    // Far longer than the new log, so any old bytes left after the new text would show in the
    // comparison.
    old << std::string(5000, 'o') << "\r\n";
  }
  Check log;
  set_text(log.f_dataname, "unit3.eds");
  log.cb_line = 3;
  log.cl_talkg(" 行　設問行が空行です");
  EXPECT_EQ(log.cl_save(), 0);
  EXPECT_EQ(read(dir_ / "unit3.log"), "3 行　設問行が空行です\r\n");
}

// The save fails even with no lines to write. The host's reason follows the log's own message, and
// the directory is left in place.
TEST_F(HostLogTest, AnEntryInTheWayOfTheLogIsReported) {
  std::filesystem::create_directory(dir_ / "unit3.log");
  Check log;
  set_text(log.f_dataname, "unit3.eds");
  EXPECT_EQ(log.cl_save(), 1);
  EXPECT_EQ(errors(), "Cannot open ErrorRecord.\nunit3.log: Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "unit3.log"));
}

TEST_F(LogTest, EveryLogLineIsAlsoAFinding) {
  FindingKeeper keeper;
  log_.cl_sink = &keeper;
  log_.cb_line = 12;
  log_.cl_talk("コード数が正しいかも確認して下さい");
  log_.cl_talkg(" 行　設問行が空行です");
  log_.cl_talkn(3, " が実際の問題数です。");
  log_.cl_talk_at(2, "第２行　が不正です。");
  log_.cl_talk_at(0, " データ末の不要な行があります。", true);
  using F = Finding;
  EXPECT_EQ(keeper.seen, (std::vector<F>{
                             F{0, "コード数が正しいかも確認して下さい", false},
                             F{12, " 行　設問行が空行です", false},
                             F{0, "3 が実際の問題数です。", false},
                             F{2, "第２行　が不正です。", false},
                             F{0, " データ末の不要な行があります。", true},
                         }));
  EXPECT_EQ(held_lines(log_)[3], "第２行　が不正です。")
      << "a finding with a line is logged without a number";
}

}  // namespace
}  // namespace eck::test
