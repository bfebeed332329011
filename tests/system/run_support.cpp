// SPDX-License-Identifier: MIT
#include "tests/system/run_support.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/host_services.h"
#include "platform/services.h"
#include "src/sn_main.h"

namespace eck::test {

// The length is passed along with the pointer, so the bytes are copied without looking for a
// terminator. Reading char8_t data through a const char pointer is allowed by the aliasing rules.
std::string utf8(std::u8string_view text) {
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// ------------------------------------------------------------ TempDir

namespace {

// A null value removes PATH altogether. On Windows _putenv_s does that when given an empty string,
// so both branches give null the same meaning.
void set_path(const std::string* value) {
#ifdef _WIN32
  _putenv_s("PATH", value ? value->c_str() : "");
#else
  if (value) {
    ::setenv("PATH", value->c_str(), 1);
  } else {
    ::unsetenv("PATH");
  }
#endif
}

#ifdef _WIN32
constexpr char kPathSeparator = ';';
#else
constexpr char kPathSeparator = ':';
#endif

}  // namespace

TempDir::TempDir() {
  // A name no other test run has: the clock and a counter, tried until a
  // directory of that name could be made.
  static unsigned counter = 0;
  const auto base = std::filesystem::temp_directory_path();
  const auto stamp = static_cast<unsigned long long>(std::time(nullptr));
  // A name already taken and a failed creation both return false, so either way the next counter
  // value is tried. The counter is static: two objects made within one second get names ending in
  // -0 and -1, for example.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const auto candidate = base / ("eck-run-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      break;
    }
  }
  if (path_.empty()) ADD_FAILURE() << "cannot make a temporary directory";
  std::filesystem::create_directory(path_ / "bin");
  // Must be read before the change of directory below, since the destructor returns to it.
  saved_cwd_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
  // The text is copied because setting PATH later may invalidate the pointer getenv returned.
  // had_path_ keeps an unset PATH apart from an empty one, so the destructor can restore either.
  if (const char* p = std::getenv("PATH")) {
    had_path_ = true;
    saved_path_ = p;
  }
  // With PATH at /usr/bin this gives <dir>/bin:/usr/bin on a POSIX host. Without an earlier PATH
  // no separator is added, as a trailing one would stand for the current directory there.
  const std::string path = (path_ / "bin").string() + (had_path_ ? kPathSeparator + saved_path_ : std::string());
  set_path(&path);
}

// The current directory is moved away first, because some hosts refuse to remove a directory that
// is in use.
TempDir::~TempDir() {
  std::filesystem::current_path(saved_cwd_);
  set_path(had_path_ ? &saved_path_ : nullptr);
  std::error_code ignored;
  // Gives the owner full rights again in case a test took them away, which could block the
  // removal. The error code overloads keep these two calls from reporting failures by exception.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// A name the tests give in UTF-8 (a host name), as a path on every host.
std::filesystem::path utf8_path(const std::string& name) {
  // A path built from char8_t text is taken as UTF-8, while one built from plain char would be
  // read in the host's own narrow encoding.
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

}  // namespace

void TempDir::write(const std::string& name, std::string_view bytes) const {
  // Binary mode keeps LF and CR LF exactly as the test gave them, and an earlier file of the same
  // name is replaced whole.
  std::ofstream out(path_ / utf8_path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ / utf8_path(name), std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "no file " << name;
    return {};
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(path_ / utf8_path(name)); }

void TempDir::remove(const std::string& name) const { std::filesystem::remove(path_ / utf8_path(name)); }

void TempDir::script(const std::string& name, std::string_view body) const {
  const std::string file = "bin/" + name;
  write(file, "#!/bin/sh\n" + std::string(body) + "\n");
  std::filesystem::permissions(path_ / file, std::filesystem::perms::owner_all);
}

// ------------------------------------------------------------ the keyboard

platform::KeyData WatchingKeyboard::wait_key() {
  // Asked before the base call, since taking the last key leaves the script empty. A wait on an
  // empty script therefore never reaches on_key.
  const bool takes = !empty();
  const platform::KeyData data = ScreenKeepingKeyboard::wait_key();
  after_take(takes);
  return data;
}

platform::KeyData WatchingKeyboard::remove_key() {
  const bool takes = !empty();
  const platform::KeyData data = ScreenKeepingKeyboard::remove_key();
  after_take(takes);
  return data;
}

void WatchingKeyboard::after_take(bool took) {
  // The base class has just added a screen to seen, so its last index is the key's number: after
  // the third key seen holds 3 and on_key gets 2.
  if (took && on_key) on_key(seen.size() - 1);
}

// ------------------------------------------------------------ the run

Outcome Runner::run(const std::vector<int>& keys) const { return drive(nullptr, keys); }

Outcome Runner::run_on(ControlMain& checker, const std::vector<int>& keys) const {
  return drive(&checker, keys);
}

Outcome Runner::drive(ControlMain* checker, const std::vector<int>& keys) const {
  platform::ScreenConsole console;
  WatchingKeyboard keyboard(console);
  for (int k : keys) keyboard.push(k);
  keyboard.on_key = on_key;
  // Reports a failure without stopping the run.
  keyboard.on_dry = [] { ADD_FAILURE() << "the run waited for more keys than the test gave"; };
  ErrorCapture errors;
  {
    // The inner block ends the installation before the results are collected, and while the
    // console, keyboard and error capture it points to still exist.
    platform::ScopedServices installed({.console = &console,
                                        .keyboard = &keyboard,
                                        .files = files ? files : &platform::host_files(),
                                        .dirs = dirs ? dirs : &platform::host_dirs(),
                                        .process = &platform::host_process(),
                                        .errors = &errors});
    if (checker) {
      run_checker(*checker);
    } else {
      run_checker();
    }
  }
  EXPECT_TRUE(keyboard.empty()) << "the run ended with keys left over";
  return {std::move(keyboard.seen), console.screen(), errors.text()};
}

// ------------------------------------------------------------ data files

std::string lines(std::initializer_list<std::string_view> all) {
  std::string out;
  for (std::string_view l : all) {
    out.append(l);
    out.push_back('\n');
  }
  return out;
}

std::string lines(const std::vector<std::string>& all) {
  std::string out;
  for (const std::string& l : all) out += l + "\n";
  return out;
}

std::string log_of(std::initializer_list<std::string_view> all) {
  std::string out;
  for (std::string_view l : all) out.append(l).append("\r\n");
  return out;
}

Record choice_record() {
  return {"0 0", "「りんご」を表す英単語を選びなさい。", "apple orange grape", "正解は @apple です。",
          "apple は数えられる名詞です。"};
}

Record keyin_record() {
  return {"0 1", "「ねこ」を英語で書きなさい。", "", "I have a @cat .", "cat の複数形は cats です。"};
}

Record sentence_record() {
  return {"0 2", "「私はペンを持っています」を英語にしなさい。", "", "I have a pen .",
          "文末のピリオドは離して書きます。"};
}

// With one unit and two records this gives 3 + 1 + 10 = 14 lines. An empty choices text still
// takes its line, so a record is always five lines long. Setting problems to 2 with one record
// declares a count that disagrees with the content.
std::vector<std::string> Drill::line_list() const {
  std::vector<std::string> out{comment,
                               title + " " + std::to_string(problems < 0 ? records.size() : problems),
                               std::to_string(units.size())};
  out.insert(out.end(), units.begin(), units.end());
  for (const Record& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

std::string Drill::text() const { return lines(line_list()); }

// ------------------------------------------------------------ the screen

std::string row_text(const platform::Screen& screen, int row) { return screen.text(row, 16, 50); }

// The widths 4 and 46 add up to the 50 columns row_text reads, so the two results can be compared
// directly.
std::string list_row(int line, std::string_view message) {
  return padded(std::to_string(line), 4) + padded(message, 46);
}

// Round brackets are needed: braces would pick the initializer list constructor and treat n as a
// character.
std::string bytes(std::size_t n, char c) { return std::string(n, c); }

}  // namespace eck::test
