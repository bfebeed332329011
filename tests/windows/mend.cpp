// SPDX-License-Identifier: MIT
// A stand-in editor for the real-console test: puts the mended data file
// (good.txt in the current directory) over the data file it is given, and
// ends with status 0, as a user who mended the file and saved it.
#include <windows.h>
#include <shellapi.h>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 2;
  return CopyFileW(L"good.txt", argv[1], FALSE) ? 0 : 1;
}
