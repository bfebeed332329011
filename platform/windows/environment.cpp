// SPDX-License-Identifier: MIT
#include "platform/windows/environment.h"

#include <windows.h>

namespace platform::windows {

// Reads text from Windows in UTF-16, giving an empty string when a call fails or the result does
// not fit.
std::wstring environment(const wchar_t* name) {
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return {};
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, value.data(), n);
  // n counts the terminating null but got does not: "abc" gives 4, then 3. A value that grew
  // between the calls is dropped.
  value.resize(got < n ? got : 0);
  return value;
}

std::wstring own_directory() {
  wchar_t name[32768];
  const DWORD n = GetModuleFileNameW(nullptr, name, sizeof name / sizeof name[0]);
  if (n == 0 || n >= sizeof name / sizeof name[0]) return {};
  std::wstring dir(name, n);
  const std::size_t slash = dir.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : dir.substr(0, slash);
}

}  // namespace platform::windows
