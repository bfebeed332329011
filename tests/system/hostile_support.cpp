// SPDX-License-Identifier: MIT
#include "tests/system/hostile_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/errstream.h"
#include "platform/host_services.h"
#include "platform/services.h"
#include "platform/testing/scripted_keyboard.h"
#include "src/sn_main.h"
#include "tests/system/console_support.h"

namespace eck::test {

namespace {

// More keys than any run over one file asks for: two cycles of two prompts
// and a choice, the menu and the final key, with room to spare.
constexpr std::size_t kMaxKeys = 40;

}  // namespace

// Depends on choices_, which only remove_key raises, so sensing the same choice repeatedly gives
// the same key.
int FollowingKeyboard::choice_key() const {
  return choices_ == 0 ? platform::kScanReturn : later_choice_;
}

void FollowingKeyboard::took(bool choice) {
  // Runs before the push, so the size is still this key's number, and the screen is copied after
  // the callback has returned.
  if (on_key) on_key(screens.size());
  screens.push_back(console_.screen());
  at_choice.push_back(choice);
}

bool FollowingKeyboard::past_bound() {
  if (screens.size() < kMaxKeys) return false;
  // Fails the test once: call 41 finds 40 screens and reports, then the push below makes it 41, so
  // later calls only record. Both vectors grow together, keeping at_choice[i] in step with
  // screens[i].
  if (screens.size() == kMaxKeys) ADD_FAILURE() << "the run keeps asking for keys";
  screens.push_back(console_.screen());
  at_choice.push_back(true);
  return true;
}

platform::KeyData FollowingKeyboard::wait_key() {
  if (past_bound()) return {};
  took(false);
  return {platform::kScanReturn, 0};
}

platform::KeyData FollowingKeyboard::sense_key() {
  // Within the bound a sense records nothing, since the key is noted when it is removed; past it,
  // the sense itself adds a screen.
  if (past_bound()) return platform::sensed_key(platform::kScanEsc);
  return platform::sensed_key(choice_key());
}

platform::KeyData FollowingKeyboard::remove_key() {
  if (past_bound()) return {};
  // Read before choices_ goes up; otherwise the first choice would be removed as later_choice_
  // though RETURN was sensed.
  const platform::KeyData data = platform::sensed_key(choice_key());
  took(true);
  ++choices_;
  return data;
}

int FreeOutcome::choices() const { return static_cast<int>(std::count(at_choice.begin(), at_choice.end(), true)); }

FreeOutcome FreeRun::run() const {
  platform::ScreenConsole console;
  FollowingKeyboard keyboard(console, later_choice);
  keyboard.on_key = on_key;
  ErrorCapture errors;
  {
    // The inner block ends the installation before the keyboard's vectors are moved out below,
    // while console, keyboard and errors outlive it.
    platform::ScopedServices installed({.console = &console,
                                        .keyboard = &keyboard,
                                        .files = files ? files : &platform::host_files(),
                                        .dirs = dirs ? dirs : &platform::host_dirs(),
                                        .process = process ? process : &platform::host_process(),
                                        .errors = &errors});
    run_checker();
  }
  return {std::move(keyboard.screens), std::move(keyboard.at_choice), console.screen(), errors.text()};
}

// Checks both directions, so a lone half is found from either side. A lead in the last column or a
// trail in column 1 fails without looking past the edge.
bool pairs_whole(const platform::Screen& s) {
  using platform::Cell;
  for (int row = 1; row <= platform::Screen::kRows; ++row)
    for (int col = 1; col <= platform::Screen::kCols; ++col) {
      const Cell::Part part = s.at(col, row).part;
      if (part == Cell::Part::Lead &&
          (col == platform::Screen::kCols || s.at(col + 1, row).part != Cell::Part::Trail))
        return false;
      if (part == Cell::Part::Trail && (col == 1 || s.at(col - 1, row).part != Cell::Part::Lead)) return false;
    }
  return true;
}

std::vector<std::string> fixture_files(std::string_view subdir, std::string_view extension) {
  std::vector<std::string> out;
  const std::filesystem::path top = std::filesystem::path(ECK_SOURCE_DIR) / subdir;
  std::error_code ec;
  // A missing directory gives an empty list instead of an exception.
  if (!std::filesystem::is_directory(top, ec)) return out;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top, ec)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    // Only the file's extension was lowered, so the caller must pass lower case with the dot:
    // ".eds" also finds "A.EDS".
    if (ext == extension) out.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting gives the same order on each run.
  std::sort(out.begin(), out.end());
  return out;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace eck::test
