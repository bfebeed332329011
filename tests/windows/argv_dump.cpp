// A stand-in editor for the process tests: writes the arguments it was
// given, as CommandLineToArgvW splits its command line, one per line in
// UTF-8, into the file named by ECK_ARGV_DUMP, and ends with the status
// named by ECK_ARGV_STATUS (0 when unset).
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  wchar_t out[MAX_PATH * 4];
  if (!argv || GetEnvironmentVariableW(L"ECK_ARGV_DUMP", out, MAX_PATH * 4) == 0) return 100;
  FILE* f = _wfopen(out, L"wb");
  if (!f) return 101;
  for (int i = 1; i < argc; ++i) {
    char buf[4 * MAX_PATH];
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, buf, sizeof buf, nullptr, nullptr);
    if (n > 0) std::fputs(buf, f);
    std::fputc('\n', f);
  }
  std::fclose(f);
  wchar_t status[16];
  if (GetEnvironmentVariableW(L"ECK_ARGV_STATUS", status, 16) > 0) return _wtoi(status);
  return 0;
}
