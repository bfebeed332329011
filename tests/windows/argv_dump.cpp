// SPDX-License-Identifier: MIT
// A stand-in editor for the process tests: writes the arguments it was
// given, as the host's own argument reading gives them back (UTF-8 from the
// UTF-16 command line), one per line, into the file named by ECK_ARGV_DUMP,
// and ends with the status named by ECK_ARGV_STATUS (0 when unset).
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
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::fputs(args[i].c_str(), f);
    std::fputc('\n', f);
  }
  std::fclose(f);
  wchar_t status[16];
  if (GetEnvironmentVariableW(L"ECK_ARGV_STATUS", status, 16) > 0) return _wtoi(status);
  return 0;
}
