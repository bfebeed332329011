// SPDX-License-Identifier: MIT
// The console of a test: the in-memory PC-98 screen, a scripted keyboard
// and a captured standard error stream, installed as the platform services
// for the life of each test. The bytes of the console stream are kept as
// well, with the cursor moves, screen clears and flushes marked in them, so
// a test can pin the exact sequences a screen routine sends.
//
// Texts in these tests are Shift-JIS like the system's.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errstream.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/testing/scripted_keyboard.h"
#include "src/sn_chk.h"

namespace eck::test {

// A standard error stream that keeps what is written to it.
class ErrorCapture : public platform::ErrorStream {
 public:
  void write(std::string_view text) override { text_.append(text); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// A screen console that also keeps the stream: written bytes and literal
// text as they are, gotoxy as "<x,y>", clrscr as "<clr>" and flush as
// "<flush>". Where the marked choice was said to stand is kept apart.
class StreamConsole : public platform::ScreenConsole {
 public:
  void write(std::string_view bytes) override;
  void write_text(std::string_view bytes) override;
  void flush() override;
  void gotoxy(int x, int y) override;
  void clrscr() override;
  void mark_choice(int x, int y) override { marks.push_back({x, y}); }
  void offer_choices(const platform::ChoiceList& list) override { offers.push_back(list); }

  struct Mark {
    int x, y;
    bool operator==(const Mark&) const = default;
  };
  std::string stream;
  std::vector<Mark> marks;
  std::vector<platform::ChoiceList> offers;
};

// A scripted keyboard that keeps the screen as it stood each time a key was
// taken (by a wait or by the choice scanner).
class ScreenKeepingKeyboard : public platform::ScriptedKeyboard {
 public:
  explicit ScreenKeepingKeyboard(const platform::ScreenConsole& console) : console_(console) {}
  platform::KeyData wait_key() override;
  platform::KeyData remove_key() override;

  std::vector<platform::Screen> seen;

 private:
  const platform::ScreenConsole& console_;
};

// Installs the console, keyboard and error stream. A keyboard that runs dry
// fails the test (and then answers ESC, so the code under test ends); keys
// still queued at the end fail it too unless expect_keys_used is cleared.
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest();
  void TearDown() override;

  void keys(std::initializer_list<int> scan_codes);
  // Adds a file system and directory search to the installed services.
  void use_files(platform::FileSystem* files, platform::DirSearch* dirs = nullptr);

  const platform::Screen& screen() const { return console_.screen(); }
  // The bytes of n cells of a row from column col.
  std::string text(int col, int row, int n) const { return screen().text(row, col, n); }
  int colour(int col, int row) const { return screen().colour(col, row); }
  int bells() const { return screen().bells; }
  const std::string& errors() const { return errors_.text(); }
  // The console stream so far, and forgetting it.
  const std::string& stream() const { return console_.stream; }
  void clear_stream() { console_.stream.clear(); }

  StreamConsole console_;
  ScreenKeepingKeyboard keyboard_{console_};
  ErrorCapture errors_;
  bool expect_keys_used = true;

 private:
  platform::ScopedServices scope_;
};

// text followed by blanks up to width bytes, as a padded field holds it.
std::string padded(std::string_view text, std::size_t width);

// The log lines a checker holds, cl_lines[0] to cl_lines[cl_count - 1].
std::vector<std::string> held_lines(const CheckLogfile& log);

// A listener that keeps every finding reported besides the log.
struct Finding {
  int line;
  std::string text;
  bool warning;
  bool operator==(const Finding&) const = default;
};
class FindingKeeper : public FindingSink {
 public:
  void finding(int line, std::string_view text, bool warning) override {
    seen.push_back({line, std::string(text), warning});
  }
  std::vector<Finding> seen;
};

}  // namespace eck::test
