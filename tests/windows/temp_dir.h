// SPDX-License-Identifier: MIT
// A fresh directory made the current one for the length of a test, with a
// bin directory in it that stands first on PATH; everything is put back
// after.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include <string>

namespace platform::windows {

class TempDir {
 public:
  TempDir() : saved_cwd_(std::filesystem::current_path()) {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    for (unsigned n = GetCurrentProcessId() * 7919u + GetTickCount();; ++n) {
      path_ = std::filesystem::path(base) / (L"eck-win-" + std::to_wstring(n));
      if (CreateDirectoryW(path_.c_str(), nullptr)) break;
      if (GetLastError() != ERROR_ALREADY_EXISTS) {
        path_.clear();
        return;
      }
    }
    std::filesystem::create_directory(path_ / "bin");
    std::filesystem::current_path(path_);
    wchar_t old[32767];
    const DWORD n = GetEnvironmentVariableW(L"PATH", old, 32767);
    had_path_ = n > 0;
    if (had_path_) saved_path_.assign(old, n);
    SetEnvironmentVariableW(L"PATH", (bin().wstring() + L";" + saved_path_).c_str());
  }
  ~TempDir() {
    std::filesystem::current_path(saved_cwd_);
    SetEnvironmentVariableW(L"PATH", had_path_ ? saved_path_.c_str() : nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path bin() const { return path_ / "bin"; }

 private:
  std::filesystem::path saved_cwd_;
  std::filesystem::path path_;
  bool had_path_ = false;
  std::wstring saved_path_;
};

}  // namespace platform::windows
