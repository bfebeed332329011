// SPDX-License-Identifier: MIT
// A stand-in editor for the process tests: writes the arguments it was
// given, as the host's own argument reading gives them back (UTF-8 from the
// UTF-16 command line), one per line, into the file named by ECK_ARGV_DUMP,
// and ends with the status named by ECK_ARGV_STATUS (0 when unset). With
// ECK_ARGV_CTRL_C set it first sets its console up as the programs do (its
// output code page UTF-8 for the run), writes down the code page, then
// sends Ctrl-C to its console, as a user who types it while the editor
// runs, and is ended by it.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/host_services.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::host_arguments(argc, argv);
  wchar_t out[MAX_PATH * 4];
  if (GetEnvironmentVariableW(L"ECK_ARGV_DUMP", out, MAX_PATH * 4) == 0) return 100;
  FILE* f = _wfopen(out, L"wb");
  if (!f) return 101;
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
  wchar_t status[16];
  if (GetEnvironmentVariableW(L"ECK_ARGV_STATUS", status, 16) > 0) return _wtoi(status);
  return 0;
}
