// SPDX-License-Identifier: MIT
// A stand-in editor for the process tests: writes the arguments it was
// given, as the host's own argument reading gives them back (UTF-8 from the
// UTF-16 command line), one per line, into the file named by ECK_ARGV_DUMP,
// and ends with the status named by ECK_ARGV_STATUS (0 when unset). With
// ECK_ARGV_CTRL_C set it first sets its console up as the programs do (its
// output code page UTF-8 for the run), writes down the code page, then
// sends Ctrl-C to its console, as a user who types it while the editor
// runs, and is ended by it.
//
// For the tests of what is left when the editor or its caller ends:
// - ECK_ARGV_SLEEP: writes "pid N" (its process number) into the dump file,
//   when one is named, and sleeps 30 s, as an editor still open;
// - ECK_ARGV_LEAVE_CHILD: starts a copy of itself that sleeps, writes
//   "child N" (the copy's number) into the dump file and ends at once, as a
//   launcher that leaves a process behind; with ECK_ARGV_BREAK_AWAY the copy
//   is started outside the job this one runs in;
// - ECK_ARGV_RUN_EDITOR: runs a copy of itself that sleeps as the host runs
//   the editor (platform::run_and_wait) and waits for it, as eck-edit does.
// ECK_ARGV_PAUSE_MS makes it wait that many milliseconds before it ends, as
// an editor that takes its time to hand the file to a window already open.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/windows/wide.h"

namespace {

bool is_set(const wchar_t* name) { return GetEnvironmentVariableW(name, nullptr, 0) > 0; }

std::wstring own_program() {
  wchar_t name[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH * 4);
  return std::wstring(name, n);
}

// A copy of this program that sleeps; its process number, or 0.
DWORD start_sleeper(bool break_away) {
  SetEnvironmentVariableW(L"ECK_ARGV_LEAVE_CHILD", nullptr);
  SetEnvironmentVariableW(L"ECK_ARGV_SLEEP", L"1");
  const std::wstring dump_name = [] {
    wchar_t out[MAX_PATH * 4];
    const DWORD n = GetEnvironmentVariableW(L"ECK_ARGV_DUMP", out, MAX_PATH * 4);
    return std::wstring(out, n);
  }();
  SetEnvironmentVariableW(L"ECK_ARGV_DUMP", nullptr);
  std::wstring line = L"\"" + own_program() + L"\"";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION child{};
  const BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE,
                                 break_away ? CREATE_BREAKAWAY_FROM_JOB : 0, nullptr, nullptr, &start, &child);
  SetEnvironmentVariableW(L"ECK_ARGV_DUMP", dump_name.c_str());
  if (!ok) return 0;
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return child.dwProcessId;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::host_arguments(argc, argv);
  if (is_set(L"ECK_ARGV_RUN_EDITOR")) {
    SetEnvironmentVariableW(L"ECK_ARGV_RUN_EDITOR", nullptr);
    SetEnvironmentVariableW(L"ECK_ARGV_SLEEP", L"1");
    const std::string self = platform::windows::narrow(own_program());
    return platform::run_and_wait(self, {self, "x.eds"});
  }
  wchar_t out[MAX_PATH * 4];
  const bool dump = GetEnvironmentVariableW(L"ECK_ARGV_DUMP", out, MAX_PATH * 4) > 0;
  if (is_set(L"ECK_ARGV_SLEEP")) {
    if (FILE* f = dump ? _wfopen(out, L"wb") : nullptr) {
      std::fprintf(f, "pid %lu\n", GetCurrentProcessId());
      std::fclose(f);
    }
    Sleep(30000);
    return 104;
  }
  if (!dump) return 100;
  FILE* f = _wfopen(out, L"wb");
  if (!f) return 101;
  if (is_set(L"ECK_ARGV_LEAVE_CHILD")) std::fprintf(f, "child %lu\n", start_sleeper(is_set(L"ECK_ARGV_BREAK_AWAY")));
  const bool ctrl_c = GetEnvironmentVariableW(L"ECK_ARGV_CTRL_C", nullptr, 0) > 0;
  if (ctrl_c) {
    SetStdHandle(STD_ERROR_HANDLE, CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, OPEN_EXISTING, 0, nullptr));
    platform::prepare_standard_streams();
    std::fprintf(f, "code page %u\n", GetConsoleOutputCP());
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::fputs(args[i].c_str(), f);
    std::fputc('\n', f);
  }
  std::fclose(f);
  if (ctrl_c) {
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return 102;
    Sleep(10000);
    return 103;
  }
  wchar_t number[16];
  if (GetEnvironmentVariableW(L"ECK_ARGV_PAUSE_MS", number, 16) > 0) Sleep(static_cast<DWORD>(_wtoi(number)));
  if (GetEnvironmentVariableW(L"ECK_ARGV_STATUS", number, 16) > 0) return _wtoi(number);
  return 0;
}
