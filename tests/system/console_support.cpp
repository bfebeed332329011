// SPDX-License-Identifier: MIT
#include "tests/system/console_support.h"

namespace eck::test {

// Builds the console fixture for screen tests. A call to StreamConsole is first recorded in
// stream, then passed to ScreenConsole, so one call can be checked both as a byte sequence and as
// a screen. The keyboard copies that screen before it hands out a key, and ConsoleTest installs
// console, keyboard and error stream as services.
void StreamConsole::write(std::string_view bytes) {
  stream.append(bytes);
  ScreenConsole::write(bytes);
}

void StreamConsole::write_text(std::string_view bytes) {
  stream.append(bytes);
  ScreenConsole::write_text(bytes);
}

void StreamConsole::flush() {
  stream.append("<flush>");
  ScreenConsole::flush();
}

void StreamConsole::gotoxy(int x, int y) {
  stream.append("<" + std::to_string(x) + "," + std::to_string(y) + ">");
  ScreenConsole::gotoxy(x, y);
}

void StreamConsole::clrscr() {
  stream.append("<clr>");
  ScreenConsole::clrscr();
}

// A wait takes a key, and so does the removal of the key a sense found.
platform::KeyData ScreenKeepingKeyboard::wait_key() {
  seen.push_back(console_.screen());
  return ScriptedKeyboard::wait_key();
}

platform::KeyData ScreenKeepingKeyboard::remove_key() {
  seen.push_back(console_.screen());
  return ScriptedKeyboard::remove_key();
}

namespace {

platform::Services console_services(platform::Console* console, platform::Keyboard* keyboard,
                                    platform::ErrorStream* errors) {
  platform::Services s;
  s.console = console;
  s.keyboard = keyboard;
  s.errors = errors;
  return s;
}

}  // namespace

// scope_ is declared after the three objects it points to, so they are built before it and
// destroyed after it.
ConsoleTest::ConsoleTest() : scope_(console_services(&console_, &keyboard_, &errors_)) {
  keyboard_.on_dry = [] {
    ADD_FAILURE() << "the keyboard ran dry: the code asked for more keys than scripted";
  };
}

void ConsoleTest::TearDown() {
  if (expect_keys_used) {
    EXPECT_TRUE(keyboard_.empty()) << "scripted keys were left over";
  }
}

void ConsoleTest::keys(std::initializer_list<int> scan_codes) {
  for (int code : scan_codes) keyboard_.push(code);
}

// Changes the services now installed; leaving out dirs sets it to null, even if an earlier call
// gave one.
void ConsoleTest::use_files(platform::FileSystem* files, platform::DirSearch* dirs) {
  platform::services().files = files;
  platform::services().dirs = dirs;
}

std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  // The test keeps the unsigned subtraction from wrapping; longer text comes back uncut.
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::vector<std::string> held_lines(const CheckLogfile& log) {
  std::vector<std::string> out;
  for (int i = 0; i < log.cl_count && i < CheckLogfile::kLogLines; ++i) {
    out.emplace_back(text_of(log.cl_lines[static_cast<std::size_t>(i)]));
  }
  return out;
}

}  // namespace eck::test
