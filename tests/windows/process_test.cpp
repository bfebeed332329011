// SPDX-License-Identifier: MIT
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/errstream.h"
#include "platform/host_services.h"
#include "platform/services.h"
#include "tests/windows/temp_dir.h"

namespace platform::windows {
namespace {

namespace fs = std::filesystem;

// The stand-in editor, by its full Windows path (taken before any test
// changes the current directory).
const fs::path& argv_dump() {
  static const fs::path exe = [] {
    wchar_t full[MAX_PATH * 4];
    const std::wstring given = fs::path(ECK_ARGV_DUMP_EXE).wstring();
    GetFullPathNameW(given.c_str(), MAX_PATH * 4, full, nullptr);
    return fs::path(full);
  }();
  return exe;
}
const bool g_found_early = !argv_dump().empty();

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_found_early);
    ASSERT_FALSE(dir_.path().empty());
    fs::copy_file(argv_dump(), dir_.bin() / "ed.exe");
    dump_ = dir_.path() / "args.txt";
    SetEnvironmentVariableW(L"ECK_ARGV_DUMP", dump_.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"ECK_ARGV_DUMP", nullptr);
    SetEnvironmentVariableW(L"ECK_ARGV_STATUS", nullptr);
  }
  TempDir dir_;
  fs::path dump_;
};

TEST_F(ProcessTest, ArgumentsReachTheEditorWhole) {
  const std::vector<std::string> argv = {"ed", "with space.eds", "a\"b.eds", "&calc ^x %PATH% !y!",
                                         "trailing\\", "ドリル１.eds"};
  ASSERT_EQ(run_and_wait("ed", argv), 0);
  std::string want;
  for (std::size_t i = 1; i < argv.size(); ++i) want += argv[i] + "\n";
  EXPECT_EQ(read(dump_), want);
}

TEST_F(ProcessTest, ExitStatusIsTheEditors) {
  SetEnvironmentVariableW(L"ECK_ARGV_STATUS", L"3");
  EXPECT_EQ(run_and_wait("ed", {"ed", "x"}), 3);
  // 0xC000013A: ended by Ctrl-C, told as a shell tells SIGINT.
  SetEnvironmentVariableW(L"ECK_ARGV_STATUS", L"-1073741510");
  EXPECT_EQ(run_and_wait("ed", {"ed", "x"}), 130);
  EXPECT_EQ(run_and_wait("no-such-editor", {"no-such-editor"}), -1);
}

// A batch file would be run by cmd.exe, which reads the file names again as
// commands; it is refused, however its name is spelt, and never runs.
TEST_F(ProcessTest, BatchFilesAreRefused) {
  for (const char* name : {"ed.bat", "ed2.cmd"}) {
    std::ofstream(dir_.bin() / name) << "@echo ran> \"" << (dir_.path() / "ran.txt").string() << "\"\r\n";
  }
  for (const char* name : {"ed.bat", "ED.BAT", "ed.bat.", "ed.bat ", "ed2.cmd", "ed2.CMD"}) {
    EXPECT_EQ(run_and_wait(name, {name, "x.eds"}), -1) << name;
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "ran.txt"));
  EXPECT_EQ(run_and_wait((dir_.bin() / "ed.bat").string(), {"ed.bat", "x.eds"}), -1);
  EXPECT_FALSE(fs::exists(dir_.path() / "ran.txt"));
}

// A name that finds only a batch file on PATH (as "code" finds VS Code's
// bin\code.cmd) is told as that file, with the program to name instead: the
// one of the same name in the directory above, where VS Code keeps it.
TEST_F(ProcessTest, BatchFileFoundIsNamedWithTheProgramToName) {
  std::ofstream(dir_.bin() / "ed2.cmd") << "@exit 0\r\n";
  for (const char* name : {"ed2", "ed2.cmd"}) {
    const std::string why = why_not_started(name, "VISUAL or EDITOR");
    EXPECT_NE(why.find("\\bin\\ed2.cmd is a batch file"), std::string::npos) << why;
    EXPECT_NE(why.find("for VS Code, its Code.exe with --wait"), std::string::npos) << why;
  }
  fs::copy_file(argv_dump(), dir_.path() / "ed2.exe");
  const std::string why = why_not_started("ed2", "VISUAL or EDITOR");
  EXPECT_NE(why.find("; set VISUAL or EDITOR to the program itself, with the same arguments: here \""), std::string::npos)
      << why;
  EXPECT_NE(why.find("\\ed2.exe\""), std::string::npos) << why;
  EXPECT_EQ(run_and_wait("ed2", {"ed2", "x.eds"}), -1);
  EXPECT_EQ(why_not_started("ed", "VISUAL or EDITOR"), "");
  EXPECT_EQ(why_not_started("no-such-editor", "VISUAL or EDITOR"), "");
}

// Ctrl-C typed while the editor runs ends the editor, not the program that
// waits for it, which hears how it ended as on Linux (status 130). The
// editor, one of our programs, had set its console's output code page to
// UTF-8, and put it back on its way out by Ctrl-C.
TEST_F(ProcessTest, CtrlCDuringTheEditorIsTheEditors) {
  // Wine gives a console to a program started in a terminal only: the
  // terminal session's test runs this one there.
  if (GetConsoleOutputCP() == 0) GTEST_SKIP() << "no console: tests/windows/wine_session_test.sh runs this in one";
  const UINT found = GetConsoleOutputCP();
  ASSERT_TRUE(SetConsoleOutputCP(437));
  SetEnvironmentVariableW(L"ECK_ARGV_CTRL_C", L"1");
  const int status = run_and_wait("ed", {"ed", "x.eds"});
  SetEnvironmentVariableW(L"ECK_ARGV_CTRL_C", nullptr);
  // Wine's default handler ends a process by Ctrl-C with status 0.
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  EXPECT_EQ(status, wine ? 0 : 130);
  EXPECT_EQ(read(dump_), "code page 65001\nx.eds\n");
  EXPECT_EQ(GetConsoleOutputCP(), 437u);
  SetConsoleOutputCP(found);
}

// The number after word in the dump file ("pid N", "child N"), waiting up
// to a minute for the file to hold it (a program that starts another, each
// start slow under Wine on a busy machine); 0 when it never does.
DWORD number_in(const fs::path& dump, const std::string& word) {
  for (int tries = 0; tries < 1200; ++tries) {
    const std::string text = read(dump);
    if (const std::size_t at = text.find(word + " "); at != std::string::npos && text.find('\n', at) != std::string::npos)
      return static_cast<DWORD>(std::stoul(text.substr(at + word.size() + 1)));
    Sleep(50);
  }
  return 0;
}

// True when the process of that number ends within ms (or is gone); one
// still running after that is ended here, so that no test leaves it.
bool ends_soon(DWORD pid, DWORD ms = 5000) {
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  if (!h) return true;
  const bool ended = WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(h, 1);
  CloseHandle(h);
  return ended;
}

// What the editor leaves running when it ends (a process it started) is
// ended with it, so that nothing goes on holding the working copies; one
// started on purpose outside the editor's job is left alone.
TEST_F(ProcessTest, WhatTheEditorLeavesRunningEndsWithIt) {
  SetEnvironmentVariableW(L"ECK_ARGV_LEAVE_CHILD", L"1");
  ASSERT_EQ(run_and_wait("ed", {"ed", "x.eds"}), 0);
  const DWORD left = number_in(dump_, "child");
  ASSERT_NE(left, 0u) << read(dump_);
  EXPECT_TRUE(ends_soon(left));

  SetEnvironmentVariableW(L"ECK_ARGV_BREAK_AWAY", L"1");
  const int status = run_and_wait("ed", {"ed", "x.eds"});
  SetEnvironmentVariableW(L"ECK_ARGV_BREAK_AWAY", nullptr);
  SetEnvironmentVariableW(L"ECK_ARGV_LEAVE_CHILD", nullptr);
  ASSERT_EQ(status, 0);
  const DWORD away = number_in(dump_, "child");
  ASSERT_NE(away, 0u) << read(dump_);
  EXPECT_FALSE(ends_soon(away, 1000));
}

// A program that waits for its editor (as eck-edit does) and is killed
// meanwhile takes the editor with it.
TEST_F(ProcessTest, TheEditorEndsWhenTheProgramWaitingForItIsKilled) {
  std::wstring line = L"\"" + argv_dump().wstring() + L"\"";
  SetEnvironmentVariableW(L"ECK_ARGV_RUN_EDITOR", L"1");
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION waiter{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &waiter);
  SetEnvironmentVariableW(L"ECK_ARGV_RUN_EDITOR", nullptr);
  ASSERT_TRUE(started);
  CloseHandle(waiter.hThread);
  const DWORD editor = number_in(dump_, "pid");
  TerminateProcess(waiter.hProcess, 1);
  WaitForSingleObject(waiter.hProcess, 5000);
  CloseHandle(waiter.hProcess);
  ASSERT_NE(editor, 0u) << "the editor did not start";
  EXPECT_TRUE(ends_soon(editor));
}

// The system's spawn: file names that begin with '-' or '+' reach the
// editor as names, and a program is never taken from the current directory.
TEST_F(ProcessTest, SpawnPassesNamesAsFilesAndSearchesPathOnly) {
  std::vector<std::string> args = {"ed", "-r.eds", "+1.log"};
  ASSERT_EQ(host_process().spawnlp("ed", args), 0);
  EXPECT_EQ(read(dump_), ".\\-r.eds\n.\\+1.log\n");

  fs::copy_file(argv_dump(), dir_.path() / "local.exe");
  EXPECT_EQ(host_process().spawnlp("local", args), -1);
  EXPECT_EQ(host_process().spawnlp(".\\local", args), 0);
}

// eck.exe's editor, named in eck.sys, that leads to a batch file: the note
// after the run names the file and the program to name instead, as
// eck-edit's does, not a bare "Permission denied".
TEST_F(ProcessTest, SpawnOfABatchFileSaysWhatToNameInstead) {
  struct Kept : ErrorStream {
    void write(std::string_view text) override { said += text; }
    std::string said;
  } kept;
  Services here;
  here.errors = &kept;
  ScopedServices installed(here);
  std::ofstream(dir_.bin() / "ed2.cmd") << "@exit 0\r\n";
  fs::copy_file(argv_dump(), dir_.path() / "ed2.exe");
  const std::vector<std::string> args = {"ed2", "x.eds", "x.log"};
  EXPECT_EQ(host_process().spawnlp("ed2", args), -1);
  EXPECT_NE(kept.said.find("eck: the editor 'ed2' could not be started: "), std::string::npos) << kept.said;
  EXPECT_NE(kept.said.find("\\bin\\ed2.cmd is a batch file"), std::string::npos) << kept.said;
  EXPECT_NE(kept.said.find("set the editor in eck.sys to the program itself"), std::string::npos) << kept.said;
  EXPECT_NE(kept.said.find("\\ed2.exe\""), std::string::npos) << kept.said;
  // A program found nowhere is told as before.
  kept.said.clear();
  EXPECT_EQ(host_process().spawnlp("no-such-editor", args), -1);
  EXPECT_NE(kept.said.find("found neither along PATH nor beside this program"), std::string::npos) << kept.said;
}

}  // namespace
}  // namespace platform::windows
