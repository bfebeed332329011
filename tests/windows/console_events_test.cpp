// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/ending_signals.h"
#include "platform/safe_write.h"
#include "platform/windows/console_events.h"
#include "tests/windows/temp_dir.h"

namespace platform::windows {
namespace {

namespace fs = std::filesystem;

std::string get(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path g_dir;
DWORD g_event = 0;

// The program's ending action: says on standard error what it finds then
// (the file being written when the event came, whether the registered
// scratch file is still there, every name left), then takes the directory
// away, since the process ends without running any destructor.
void report_and_clean_up() {
  std::error_code ec;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(g_dir, ec)) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  std::string names;
  for (const std::string& name : left) names += " " + name;
  std::fprintf(stderr, "ending: x.eds holds [%s]; left:%s.\n", get(g_dir / "x.eds").c_str(), names.c_str());
  std::fflush(stderr);
  SetCurrentDirectoryW(g_dir.parent_path().c_str());
  fs::remove_all(g_dir, ec);
}

// An event that comes while the data file is being written, as the
// console's own thread brings it; the write goes on meanwhile.
void event_during_the_write(WriteMoment moment) {
  if (moment != WriteMoment::BeforeRename) return;
  std::thread([] { end_by_console_event(g_event); }).detach();
  Sleep(300);
}

// In the process the death test starts: a data file written while the
// event comes; returns only when the event did not end the process within
// a minute (it ends it at once, but its thread may wait long for its turn
// on a busy machine).
void write_while_the_event_comes(DWORD event) {
  g_event = event;
  g_dir = fs::current_path();
  std::ofstream("x.eds", std::ios::binary) << "old data";
  std::ofstream("scratch", std::ios::binary) << "a copy";
  static RemovedOnEndingSignal scratch(AT_FDCWD, "scratch");
  at_console_ending(report_and_clean_up);
  set_write_moment_hook(event_during_the_write);
  replace_file("x.eds", "new data");
  Sleep(60000);
}

// Ctrl-Break, or the window closed, while a program that took the console
// over writes a file: the write ends whole first, the registered scratch
// files go, then the program's ending action runs (it gives the console
// back), and the process ends with the status of that event.
TEST(ConsoleEvents, TheRunEndsOnceInOneOrder) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string after = "ending: x.eds holds \\[new data\\]; left: bin x.eds\\.";
  EXPECT_EXIT(write_while_the_event_comes(CTRL_BREAK_EVENT), testing::ExitedWithCode(static_cast<int>(kControlCExit)),
              after);
  EXPECT_EXIT(write_while_the_event_comes(CTRL_CLOSE_EVENT), testing::ExitedWithCode(1), after);
}

}  // namespace
}  // namespace platform::windows
