// SPDX-License-Identifier: MIT
// Whole runs over data files whose course cannot be known in advance: the
// keyboard answers as a user who takes the first file, presses RETURN at
// every prompt and gives one fixed answer at every later choice, for as
// many keys as the run asks, up to a bound that fails the test.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/filesystem.h"
#include "platform/dirsearch.h"
#include "platform/keyboard.h"
#include "platform/process.h"
#include "platform/screen.h"

namespace eck::test {

class FollowingKeyboard : public platform::Keyboard {
 public:
  FollowingKeyboard(const platform::ScreenConsole& console, int later_choice)
      : console_(console), later_choice_(later_choice) {}

  platform::KeyData wait_key() override;
  platform::KeyData sense_key() override;
  platform::KeyData remove_key() override;

  // The screen each time a key was taken, and whether that key ended a
  // choice (as opposed to a wait for any key).
  std::vector<platform::Screen> screens;
  std::vector<bool> at_choice;
  // Called with the number of the key (from 0) just before it is taken.
  std::function<void(std::size_t)> on_key;

 private:
  int choice_key() const;
  void took(bool choice);
  // Past the bound every call ends the run: it notes the screen and
  // answers ESC to a sense.
  bool past_bound();

  const platform::ScreenConsole& console_;
  int later_choice_;
  int choices_ = 0;
};

struct FreeOutcome {
  std::vector<platform::Screen> screens;
  std::vector<bool> at_choice;
  platform::Screen end;
  std::string errors;
  int choices() const;
};

// One whole run on the given services (the host's where left null). At a
// choice after the menu the keyboard answers later_choice: RETURN starts the
// editor, ESC ends the run.
struct FreeRun {
  platform::FileSystem* files = nullptr;
  platform::DirSearch* dirs = nullptr;
  platform::Process* process = nullptr;
  int later_choice = 0x00;
  std::function<void(std::size_t)> on_key;

  FreeOutcome run() const;
};

// Every cell of a double-byte character stands beside its other half.
bool pairs_whole(const platform::Screen& screen);

// Files under a directory of the source tree, by their path relative to it.
std::vector<std::string> fixture_files(std::string_view subdir, std::string_view extension);
std::string read_file(const std::string& path);

}  // namespace eck::test
