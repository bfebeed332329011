// SPDX-License-Identifier: MIT
// Data files as users receive them, names that a shell would take apart, and
// files that go away in the middle of a check: whatever comes, the run ends,
// writes nothing but its log, shows the data as plain cells and never calls
// a check that could not read its file a check without errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/line_rule.h"
#include "platform/testing/memfs.h"
#include "src/sn_main.h"
#include "tests/system/hostile_support.h"
#include "tests/system/run_support.h"

namespace eck::test {
namespace {

using namespace texts;
using platform::Cell;
using platform::Screen;

// A data file with one good record of each answer kind.
std::string good_drill() {
  Drill drill;
  drill.records = {choice_record(), keyin_record(), sentence_record()};
  return drill.text();
}

std::string replace_all(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// Bytes of every kind, from a fixed generator, as a binary file holds them.
std::string binary_bytes(std::size_t n, std::uint32_t seed) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    out.push_back(static_cast<char>(seed >> 24));
  }
  return out;
}

class HostileFiles : public ::testing::Test {
 protected:
  // One run over a single data file in memory, ending at the closing choice.
  FreeOutcome run_on(const std::string& data) {
    fs.files["drill.eds"] = data;
    FreeRun run;
    run.files = &fs;
    run.dirs = &fs;
    run.later_choice = kScanEsc;
    FreeOutcome out = run.run();
    EXPECT_EQ(fs.files["drill.eds"], data) << "the data file changed";
    for (const Screen& s : out.screens) EXPECT_TRUE(pairs_whole(s));
    return out;
  }
  std::string log() { return fs.files.contains("drill.log") ? fs.files["drill.log"] : "(no log)"; }

  platform::MemoryFileSystem fs;
};

// Carriage returns are dropped and 0x1A ends the file, so the same drill with
// CR LF line ends, or with an end mark and rubbish after it, looks exactly
// the same at every key of the run.
TEST_F(HostileFiles, CrLfAndEndMarkReadAsThePlainFile) {
  const std::string plain = good_drill();
  const FreeOutcome expected = run_on(plain);
  ASSERT_GE(expected.screens.size(), 4u);
  EXPECT_EQ(row_text(expected.screens.back(), 2), field(kNoErrors, 50));

  for (const std::string& variant :
       {replace_all(plain, "\n", "\r\n"), plain + "\x1a" + "0 0\nrubbish after the end mark\n",
        replace_all(plain, "\n", "\r\r\n") + "\x1a\x1a"}) {
    const FreeOutcome got = run_on(variant);
    ASSERT_EQ(got.screens.size(), expected.screens.size());
    for (std::size_t i = 0; i < got.screens.size(); ++i) EXPECT_EQ(got.screens[i], expected.screens[i]) << "key " << i;
    EXPECT_EQ(log(), "(no log)");
  }
}

// A lead byte with no trail byte before the line feed stays in its line: the
// line feed is not taken as its second half, so the next line is read whole
// and in its place.
TEST_F(HostileFiles, LoneLeadByteAtLineEndKeepsTheNextLine) {
  Drill drill;
  drill.comment = "comment\x81";
  drill.title = "Title\x82";
  drill.records = {choice_record()};
  const FreeOutcome out = run_on(drill.text());
  ASSERT_GE(out.screens.size(), 2u);
  const Screen& first = out.screens[1];
  EXPECT_EQ(row_text(first, 7), field(kCommentOk, 50));
  EXPECT_EQ(row_text(first, 8), field(kTokensOk, 50));
  // Line 2 on row 6: the lone byte in a cell of its own, the blank after
  // it untouched.
  EXPECT_EQ(first.text(6, 34, 8), "Title\x82 1");
  EXPECT_EQ(first.at(39, 6).part, Cell::Part::Single);
  EXPECT_EQ(first.at(40, 6).byte, ' ');
  EXPECT_EQ(first.text(6, 42, 24), std::string(24, ' '));
  EXPECT_EQ(row_text(out.screens.back(), 2), field(kNoErrors, 50));
}

// A line whose 239-byte read ends inside a double-byte character: the lead
// byte ends the first read, the trail byte begins the next, nothing is lost
// or overrun, and the count pass sees the one line too many.
TEST_F(HostileFiles, ReadLimitCuttingADoubleByteCharacter) {
  Drill drill;
  Record r = choice_record();
  r[1] = bytes(238) + "あ";  // bytes 239 and 240 are the two halves
  drill.records = {r};
  const FreeOutcome out = run_on(drill.text());
  EXPECT_EQ(row_text(out.screens.back(), 7), field(kSurplusLines, 50));

  // In the menu the information line is the second read, which goes on
  // inside a long first line: here the trail byte alone.
  fs.files.clear();
  const FreeOutcome menu = run_on(bytes(238) + "あ\nTitle 0\n1\nunit\n");
  ASSERT_FALSE(menu.screens.empty());
  EXPECT_EQ(menu.screens[0].at(32, 5).byte, 0xA0);
  EXPECT_EQ(menu.screens[0].at(32, 5).part, Cell::Part::Single);
  EXPECT_EQ(menu.screens[0].text(5, 33, 33), std::string(33, ' '));
}

// Control bytes and NUL in a line stand in cells as they are; a NUL ends the
// line as the system holds it.
TEST_F(HostileFiles, ControlBytesStandInCells) {
  Drill drill;
  drill.title = std::string("T\x01\x7f\x08\x0b", 5);
  drill.comment = std::string("com") + '\0' + bytes(80);
  drill.records = {choice_record()};
  const FreeOutcome out = run_on(drill.text());
  ASSERT_GE(out.screens.size(), 2u);
  const Screen& first = out.screens[1];
  EXPECT_EQ(first.text(6, 34, 7), std::string("T\x01\x7f\x08\x0b 1", 7));
  for (int col = 34; col < 41; ++col) EXPECT_EQ(first.at(col, 6).part, Cell::Part::Single);
  // The comment is cut at its NUL, so it is short enough.
  EXPECT_EQ(row_text(first, 7), field(kCommentOk, 50));
}

// Escape sequences and bells inside a data line are the data's bytes, not
// commands to the console: they can neither clear the check screen, nor
// change its colours, nor show the cursor, nor ring the bell.
TEST_F(HostileFiles, EscapeSequencesInALineDoNotCommandTheScreen) {
  Drill drill;
  drill.title = "\x1b[2J\x1b[45m\x1b[>5l\x07";
  drill.records = {choice_record()};
  const std::string data = drill.text();
  Drill calm = drill;
  calm.title = "abcdefghijklmno";  // as many bytes, none of them control bytes
  const FreeOutcome expected = run_on(calm.text());
  fs.files.clear();
  const FreeOutcome out = run_on(data);
  ASSERT_GE(out.screens.size(), 2u);
  const Screen& first = out.screens[1];
  EXPECT_EQ(row_text(first, 2), field(kBanner, 50));
  EXPECT_EQ(row_text(first, 7), field(kCommentOk, 50));
  EXPECT_TRUE(first.cursor_hidden);
  EXPECT_EQ(first.at(34, 6).byte, 0x1B);
  EXPECT_EQ(first.colour(50, 6), expected.screens[1].colour(50, 6));
  EXPECT_EQ(first.bells, expected.screens[1].bells);
}

// The empty file: an empty comment line is good, an empty second line is not.
TEST_F(HostileFiles, EmptyFile) {
  const FreeOutcome out = run_on("");
  ASSERT_EQ(out.screens.size(), 4u);  // menu, first prompt, closing choice, final key
  EXPECT_EQ(row_text(out.screens[1], 7), field(kCommentOk, 50));
  EXPECT_EQ(row_text(out.screens[1], 8), field("第２行　が不正です。", 50));
  EXPECT_EQ(row_text(out.screens[2], 2), field(kPleaseCorrect, 50));
  EXPECT_EQ(log(), "第２行　が不正です。\r\n");
}

// A unit count line without any token (here the file ends after line 2):
// the count is out of range and the run goes on to its end.
TEST_F(HostileFiles, MissingUnitCountLine) {
  const FreeOutcome out = run_on("comment\nTitle 0\n");
  EXPECT_EQ(row_text(out.screens.back(), 2), field(kPleaseCorrect, 50));
  EXPECT_NE(log().find("3 行　単元数の指定が範囲外です  1～12\r\n"), std::string::npos) << log();
}

// A text written in UTF-8 by mistake is judged by its bytes: seven kanji
// are 21 bytes in UTF-8, a title one byte too long.
TEST_F(HostileFiles, Utf8ByMistakeIsJudgedByItsBytes) {
  Drill drill;
  drill.comment = utf8(u8"中学一年 英語の復習");
  drill.title = utf8(u8"英単語ドリル集");
  drill.units = {utf8(u8"名詞")};
  drill.records = {choice_record()};
  const FreeOutcome out = run_on(drill.text());
  ASSERT_GE(out.screens.size(), 3u);
  EXPECT_EQ(row_text(out.screens[2], 9), field(kTitleLong, 50));
  EXPECT_EQ(row_text(out.screens[2], 12), field(kStoppedPressKey, 50));
}

// Binary files: whatever their bytes, the run comes to its end, the screen
// stays whole and the log keeps to its thirty lines.
TEST_F(HostileFiles, BinaryFilesComeToAnEnd) {
  for (std::uint32_t seed : {1u, 2u, 3u, 0x1a2b3c4du}) {
    std::string data = binary_bytes(8192, seed);
    std::replace(data.begin(), data.end(), '\x1a', '\x1b');  // keep it from ending at once
    fs.files.clear();
    const FreeOutcome out = run_on(data);
    EXPECT_GE(out.screens.size(), 2u);
    EXPECT_TRUE(pairs_whole(out.end));
    const std::string l = log();
    int lines = 0;
    for (std::size_t at = 0; (at = l.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_LE(lines, 30) << "seed " << seed;
  }
}

// ------------------------------------------------------------------ mend

// Opens of the data file fail from a given one on, as when the file is
// removed or its permissions change in the middle of a cycle.
class FailingFrom : public platform::FileSystem {
 public:
  FailingFrom(platform::MemoryFileSystem& fs, int fail_at) : fs_(fs), fail_at_(fail_at) {}
  std::unique_ptr<platform::InputFile> open_read(std::string_view name) override {
    if (name == "drill.eds" && ++opens_ >= fail_at_) return nullptr;
    return fs_.open_read(name);
  }
  std::unique_ptr<platform::OutputFile> create(std::string_view name) override { return fs_.create(name); }
  int opens_ = 0;

 private:
  platform::MemoryFileSystem& fs_;
  int fail_at_;
};

// The data file cannot be opened by a pass of the cycle (counting the menu's
// read as the first open): the cycle has errors, the log is written and the
// closing choice follows; never the no-errors line. The passes after the
// header passes say so on the standard error stream. A file held in memory
// is opened by the first pass alone; a larger one, by every pass.
TEST(UnreadableDataFile, CycleThatCouldNotReadItsFileEndsWithErrors) {
  struct Case {
    bool large;
    int fail_at;  // 2: first header pass; for a large file 3: its first read ... 7: problem record pass
    int prompts;
    std::string message;
  };
  const std::vector<Case> cases = {{false, 2, 0, ""},
                                   {true, 3, 0, ""},
                                   {true, 4, 1, ""},
                                   {true, 5, 2, "Cannot open input file.\n"},
                                   {true, 6, 2, "Cannot open datin file.\n"},
                                   {true, 7, 2, "Cannot open input file.\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.large ? "large file, open " : "open ") + std::to_string(c.fail_at));
    platform::MemoryFileSystem fs;
    fs.files["drill.eds"] = c.large ? platform::past_memory_bound(good_drill()) : good_drill();
    FailingFrom failing(fs, c.fail_at);
    FreeRun run;
    run.files = &failing;
    run.dirs = &fs;
    run.later_choice = kScanEsc;
    const FreeOutcome out = run.run();
    // menu, the prompts that ran, the closing choice, the final key
    ASSERT_EQ(out.screens.size(), static_cast<std::size_t>(c.prompts + 3));
    EXPECT_TRUE(out.at_choice[c.prompts + 1]);
    const Screen& closing = out.screens[c.prompts + 1];
    EXPECT_EQ(row_text(closing, 2), field(kPleaseCorrect, 50));
    EXPECT_EQ(row_text(closing, 3).substr(2), field(kStartEditor, 50).substr(2));
    EXPECT_TRUE(fs.files.contains("drill.log"));
    EXPECT_EQ(out.errors, c.message);
  }
}

// ------------------------------------------------------------------ names

// The editor gets the data file and log names as two arguments each, with
// no shell between: spaces, quotes, ';' and '$(...)' arrive as they are,
// and a name that begins with '-' or '+' arrives as ./NAME.
TEST(EditorArguments, NamesReachTheEditorUnchanged) {
  struct Case {
    std::string data;
    std::string want_data;
    std::string want_log;
  };
  const std::vector<Case> cases = {
      {"my drill.eds", "my drill.eds", "my drill.log"},
      {"it's \"q\".eds", "it's \"q\".eds", "it's \"q\".log"},
      {"a;b|c&d.eds", "a;b|c&d.eds", "a;b|c&d.log"},
      {"$(touch pwned)`touch pwned2`.eds", "$(touch pwned)`touch pwned2`.eds", "$(touch pwned)`touch pwned2`.log"},
      {"-rf.eds", "./-rf.eds", "./-rf.log"},
      {"+!touch pwned3.eds", "./+!touch pwned3.eds", "./+!touch pwned3.log"},
      {utf8(u8"ドリル１.eds"), utf8(u8"ドリル１.eds"), utf8(u8"ドリル１.log")},
      {"line\nbreak\ttab.eds", "line\nbreak\ttab.eds", "line\nbreak\ttab.log"},
      {"\x1b]0;title\x07.eds", "\x1b]0;title\x07.eds", "\x1b]0;title\x07.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    TempDir dir;
    dir.write(c.data, lines({bytes(69), "Title 0", "1", "unit"}));
    dir.write("eck.sys", "0 0 argsedit\n");
    // Each argument followed by a NUL byte, then a failure so the run ends.
    dir.script("argsedit", "printf '%s\\0' \"$@\" > args.bin\nexit 1");
    FreeRun run;
    run.later_choice = kScanReturn;
    const FreeOutcome out = run.run();
    EXPECT_EQ(row_text(out.screens.back(), 3), field(kEditorFailed, 50)) << "the run ended another way";
    ASSERT_TRUE(dir.exists("args.bin"));
    EXPECT_EQ(dir.read("args.bin"), c.want_data + '\0' + c.want_log + '\0');
    EXPECT_TRUE(dir.exists(c.data));
    for (const char* stray : {"pwned", "pwned2", "pwned3"}) EXPECT_FALSE(dir.exists(stray)) << stray;
  }
}

// ------------------------------------------------------------------ no data lost

// Every data file of the examples and the fixtures, and the hostile ones
// above, through whole runs on real files that go through the editor loop:
// afterwards every file in the directory has the bytes it had, and the only
// new files are the log and the editor's own mark.
TEST(NoDataLost, EveryFixtureKeepsItsBytes) {
  std::vector<std::pair<std::string, std::string>> fixtures;
  for (std::string_view top : {"examples", "tests/data"})
    for (const std::string& path : fixture_files(top, ".eds")) fixtures.emplace_back(path, read_file(path));
  fixtures.emplace_back("crlf", replace_all(good_drill(), "\n", "\r\n"));
  fixtures.emplace_back("empty", "");
  fixtures.emplace_back("binary", binary_bytes(4096, 7));
  fixtures.emplace_back("long lines", bytes(1000) + "\n" + bytes(600, 'x') + "あ\n");
  fixtures.emplace_back("good", good_drill());
  Drill faults;
  faults.title = bytes(21);
  faults.records = {choice_record()};
  fixtures.emplace_back("faults", faults.text());

  for (const auto& [origin, data] : fixtures) {
    SCOPED_TRACE(origin);
    TempDir dir;
    dir.write("drill.eds", data);
    dir.write("other.eds", "another file\n");
    dir.write("eck.sys", "0 0 onceedit\n");
    // Succeeds the first time, so the same file is checked again; fails
    // the second time, which ends the run.
    dir.script("onceedit", "[ -e ran ] && exit 1\n: > ran\nexit 0");
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file()) before[e.path().string()] = read_file(e.path().string());

    FreeRun run;
    run.later_choice = kScanReturn;
    const FreeOutcome out = run.run();
    EXPECT_GE(out.screens.size(), 2u);

    for (const auto& [path, bytes_before] : before) EXPECT_EQ(read_file(path), bytes_before) << path;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
      if (!e.is_regular_file() || before.contains(e.path().string())) continue;
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "drill.log" || name == "ran") << "new file " << name;
    }
  }
}

// A log name that stands for something other than a plain file, as an
// archive from someone else may hold it: a link to another data file must
// not lead the log into that file, and a named pipe must not hold the run
// up. The log is reported as not written instead.
TEST(NoDataLost, LogNameThatIsNotAPlainFile) {
  {
    TempDir dir;
    dir.write("drill.eds", lines({bytes(69), "Title 0", "1", "unit"}));
    dir.write("other.eds", "another drill\n");
    std::filesystem::create_symlink("other.eds", dir.path() / "drill.log");
    FreeRun run;
    run.later_choice = kScanEsc;
    const FreeOutcome out = run.run();
    EXPECT_EQ(dir.read("other.eds"), "another drill\n");
    EXPECT_EQ(out.errors, "Cannot open ErrorRecord.\ndrill.log: the name is a symbolic link\n");
  }
  {
    TempDir dir;
    dir.write("drill.eds", lines({bytes(69), "Title 0", "1", "unit"}));
    ASSERT_EQ(::mkfifo((dir.path() / "drill.log").c_str(), 0600), 0);
    // Should the open wait for a reader, this one lets it go on after a
    // while, long past any run however busy the machine, and the test fails.
    std::atomic<bool> ended{false};
    std::atomic<bool> let_go{false};
    std::thread reader([&ended, &let_go, path = (dir.path() / "drill.log").string()] {
      for (int i = 0; i < 600 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (ended) return;
      let_go = true;
      const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
    FreeRun run;
    run.later_choice = kScanEsc;
    const FreeOutcome out = run.run();
    ended = true;
    reader.join();
    EXPECT_FALSE(let_go) << "the run waited on a pipe";
    EXPECT_EQ(out.errors, "Cannot open ErrorRecord.\ndrill.log: not an ordinary file\n");
  }
}

}  // namespace
}  // namespace eck::test
