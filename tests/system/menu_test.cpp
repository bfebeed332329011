// SPDX-License-Identifier: MIT
// The data file menu in whole runs: which files are listed and in what
// order, their information lines, Japanese and long names from the menu to
// the log and the editor, and files that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/testing/memfs.h"
#include "src/sn_main.h"
#include "tests/system/run_support.h"

namespace eck::test {
namespace {

using namespace texts;

class MenuRunTest : public ::testing::Test {
 protected:
  TempDir dir;
  Runner runner;
};

TEST_F(MenuRunTest, OrdinaryDataFilesOnlySortedByTheirBytes) {
  Drill drill;
  for (const std::string& name :
       {std::string("b.eds"), std::string("A.EDS"), utf8(u8"ドリル１.eds"), std::string("c.txt"),
        std::string("d.eds.bak"), std::string(".hidden.eds")}) {
    dir.write(name, drill.text());
  }
  std::filesystem::create_directory(dir.path() / "folder.eds");
  const Outcome out = runner.run({kScanEsc, kScanReturn});
  const platform::Screen& menu = out.keys[0];
  EXPECT_EQ(menu.text(5, 16, 16), padded("A.EDS", 16));
  EXPECT_EQ(menu.text(6, 16, 16), padded("b.eds", 16));
  EXPECT_EQ(menu.text(7, 16, 16), padded("ドリル１.eds", 16));
  EXPECT_EQ(row_text(menu, 8), padded(kMenuCancel, 50));
  EXPECT_EQ(row_text(menu, 9), padded("", 50));
}

TEST_F(MenuRunTest, AtMostFifteenFilesAreListed) {
  Drill drill;
  for (int i = 0; i < 16; ++i)
    dir.write("f" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".eds", drill.text());
  const Outcome out = runner.run({kScanEsc, kScanReturn});
  const platform::Screen& menu = out.keys[0];
  EXPECT_EQ(menu.text(5, 16, 16), padded("f00.eds", 16));
  EXPECT_EQ(menu.text(19, 16, 16), padded("f14.eds", 16));
  EXPECT_EQ(row_text(menu, 20), padded(kMenuCancel, 50));
  // ESC took the cancel line, the last of the 16 choices.
  EXPECT_EQ(menu.text(20, 14, 2), "  ");
}

// The information text is what the second line read of a file gives: empty
// for a file of one line, the rest of a long first line when it is longer
// than a line read takes.
TEST_F(MenuRunTest, InformationLineIsTheSecondLineRead) {
  struct Case {
    const char* name;
    std::string text;
    std::string info;
  };
  const std::string long_first = bytes(239, 'a') + bytes(61, 'b');
  for (const Case& c : {Case{"two lines", lines({"comment", "漢字の書き取り 20"}), "漢字の書き取り 20"},
                        Case{"one line", lines({"comment"}), ""},
                        Case{"first line of 300 bytes", lines({long_first, "title 1"}), bytes(34, 'b')}}) {
    SCOPED_TRACE(c.name);
    dir.write("drill.eds", c.text);
    const Outcome out = runner.run({kScanEsc, kScanReturn});
    EXPECT_EQ(out.keys[0].text(5, 32, 34), padded(c.info, 34));
  }
}

// A Japanese name and names far longer than 8.3: listed, checked, their
// logs named after them, and handed whole to the editor.
TEST_F(MenuRunTest, NamesWorkFromTheMenuToTheEditor) {
  ECK_NEEDS_SHELL();
  struct Case {
    const char* what;
    std::string host_stem;  // UTF-8
    std::string shown;      // the first 16 bytes the menu shows; empty: not looked at
  };
  const std::string long_stem = bytes(251, 'n');  // 255 bytes with ".eds"
  const Case cases[] = {
      {"Japanese", utf8(u8"ドリル１"), padded("ドリル１.eds", 16)},
      {"100 bytes", bytes(96, 'm'), bytes(16, 'm')},
      {"255 bytes", long_stem, bytes(16, 'n')},
      // Not UTF-8: the name is kept in the host's own bytes throughout.
      {"bytes that do not convert", "caf\xE9", ""},
  };
  Drill drill;
  drill.problems = 1;  // no records: one error
  const std::string data = drill.text();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir own;
    own.write("eck.sys", "0 0 record\n");
    own.script("record", "printf '%s\\n' \"$1\" \"$2\" > args.txt\nexit 1");
    own.write(c.host_stem + ".eds", data);
    const Outcome out = runner.run({kScanReturn, kScanReturn, kScanReturn, kScanReturn, kScanReturn});
    ASSERT_EQ(out.keys.size(), 5u);
    if (!c.shown.empty()) {
      EXPECT_EQ(out.keys[0].text(5, 16, 16), c.shown);
    }
    EXPECT_EQ(row_text(out.keys[1], 2), padded(kBanner, 50));
    EXPECT_EQ(row_text(out.keys[4], 3), padded(kEditorFailed, 50));
    EXPECT_EQ(own.read(c.host_stem + ".log"),
              std::string(kLinesMissing) + "\r\n0" + std::string(kRealCount) + "\r\n");
    EXPECT_EQ(own.read("args.txt"), c.host_stem + ".eds\n" + c.host_stem + ".log\n");
    EXPECT_EQ(own.read(c.host_stem + ".eds"), data);
  }
}

// A file that cannot be read while the menu is built is still listed; the
// files after it show no information, and whatever is chosen, nothing is
// checked.
TEST_F(MenuRunTest, UnreadableFileEndsTheRunWithoutACheck) {
  platform::MemoryFileSystem fs;
  fs.files["a.eds"] = lines({"comment", "一つ目 0"});
  fs.files["b.eds"] = lines({"comment", "二つ目 0"});
  fs.files["c.eds"] = lines({"comment", "三つ目 0"});
  fs.unreadable["b.eds"] = true;
  Runner in_memory = runner;
  in_memory.files = &fs;
  in_memory.dirs = &fs;
  ControlMain checker;
  const Outcome out = in_memory.run_on(checker, {kScanReturn, kScanReturn});
  const platform::Screen& menu = out.keys[0];
  EXPECT_EQ(menu.text(5, 32, 34), padded("一つ目 0", 34));
  EXPECT_EQ(menu.text(6, 16, 16), padded("b.eds", 16));
  EXPECT_EQ(menu.text(6, 32, 34), padded("", 34));
  EXPECT_EQ(menu.text(7, 32, 34), padded("", 34));
  EXPECT_EQ(checker.df_stop, 1);
  EXPECT_EQ(checker.cm_done, 1);
  // No check screen: no banner, no data information row.
  EXPECT_NE(row_text(out.keys[1], 2), padded(kBanner, 50));
  EXPECT_EQ(row_text(out.keys[1], 6), padded("", 50));
}

}  // namespace
}  // namespace eck::test
