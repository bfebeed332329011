// SPDX-License-Identifier: MIT
// What the editor bridge asks of the Windows host.
#include "platform/edit_host.h"

#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <memory>

#include "platform/host_services.h"
#include "platform/translate.h"
#include "platform/windows/environment.h"
#include "platform/windows/errors.h"
#include "platform/windows/user_only.h"
#include "platform/windows/wide.h"

namespace platform::edit_host {

namespace {

using windows::errno_of;
using windows::narrow;
using windows::widen;

// The setting's words as a program's start-up code splits its command line.
std::vector<std::string> setting_words(std::string_view setting) {
  // An empty line would give the name of this program back.
  if (setting.find_first_not_of(" \t") == std::string_view::npos) return {std::string(setting)};
  int count = 0;
  std::unique_ptr<wchar_t*, decltype(&LocalFree)> words(CommandLineToArgvW(widen(setting).c_str(), &count),
                                                        &LocalFree);
  std::vector<std::string> out;
  if (!words) return {std::string(setting)};
  for (int i = 0; i < count; ++i) out.push_back(narrow(words.get()[i]));
  return out;
}

}  // namespace

char path_separator() { return '\\'; }

int read_file(const std::string& name, bool follow, std::string& out) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  HANDLE h = CreateFileW(widen(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  int err = 0;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info))
    err = EINVAL;
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    err = EISDIR;
  out.clear();
  char buf[64 * 1024];
  while (err == 0) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr))
      err = errno_of(GetLastError());
    else if (n == 0)
      break;
    else
      out.append(buf, n);
  }
  CloseHandle(h);
  return err;
}

int write_new(const std::string& path, std::string_view bytes, bool writable) {
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         writable ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY, nullptr);
  if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  int err = 0;
  while (err == 0 && !bytes.empty()) {
    DWORD done = 0;
    const DWORD want = static_cast<DWORD>(bytes.size() < (1u << 30) ? bytes.size() : (1u << 30));
    if (!WriteFile(h, bytes.data(), want, &done, nullptr))
      err = errno_of(GetLastError());
    else if (done == 0)
      err = EIO;
    else
      bytes.remove_prefix(done);
  }
  if (!CloseHandle(h) && err == 0) err = errno_of(GetLastError());
  return err;
}

// Under the user's own temporary directory, or hidden beside a data file,
// with an access list of the user alone; beside a data file none is made
// when that list cannot be, since the directory would take the access its
// folder hands down.
std::string make_private_directory(const std::string& base, bool beside_file) {
  if (!beside_file) return platform::make_private_directory("eck-edit");
  std::wstring prefix = widen(base.empty() ? std::string(".") : base);
  if (prefix.back() != L'\\' && prefix.back() != L'/') prefix += L'\\';
  std::string made = windows::make_user_only_directory(prefix + L".eck-edit", false);
  if (!made.empty()) SetFileAttributesW(widen(made).c_str(), FILE_ATTRIBUTE_HIDDEN);
  return made;
}

std::optional<std::uint64_t> free_space(const std::string& path) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExW(widen(path).c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

bool make_directory(const std::string& path) {
  return CreateDirectoryW(widen(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string make_keeping_file(const std::string& prefix) {
  for (unsigned n = GetCurrentProcessId() ^ GetTickCount(), tries = 0; tries < 1000; ++n, ++tries) {
    const std::string name = prefix + "~" + std::to_string(n);
    HANDLE h = CreateFileW(widen(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return name;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return {};
}

// A read-only file (a copy of a data file the user may not change) cannot be
// deleted on Windows until its read-only attribute is cleared.
void remove_file(const std::string& path) {
  const std::wstring name = widen(path);
  if (DeleteFileW(name.c_str()) || GetLastError() != ERROR_ACCESS_DENIED) return;
  const DWORD attrs = GetFileAttributesW(name.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_READONLY)) return;
  if (SetFileAttributesW(name.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY) && !DeleteFileW(name.c_str()))
    SetFileAttributesW(name.c_str(), attrs);
}

bool is_link(const std::string& name, const platform::FileFacts&) {
  const DWORD attrs = GetFileAttributesW(widen(name).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Judged by the file's read-only attribute and by its access list: the
// file is opened for writing (nothing is written or cut). A file another
// program holds open without sharing it cannot be judged so, and is judged
// by its attribute alone.
bool may_write(const std::string& name, const platform::FileFacts& facts) {
  if ((facts.mode & 0222) == 0) return false;
  HANDLE h = CreateFileW(widen(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return true;
  }
  return GetLastError() != ERROR_ACCESS_DENIED;
}

std::string environment(const char* name) { return narrow(windows::environment(widen(name).c_str())); }

std::string temp_base() {
  wchar_t base[MAX_PATH + 1];
  return GetTempPathW(MAX_PATH + 1, base) ? narrow(base) : std::string("%TEMP%");
}

// The copies are UTF-8, which Notepad and the editors of today read; the
// console shows the messages in UTF-8 through its output code page, set for
// the run.
std::string terminal_charset() { return "UTF-8"; }

bool interactive() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) && GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
}

void prepare_run() { prepare_standard_streams(); }

std::string_view default_editor() { return "notepad.exe"; }

// Notepad takes one file: given two it opens neither (it takes the rest of
// its command line for one name). The tabbed Notepad of Windows 11, started
// while one of its windows is open, opens the file in a tab there and ends.
EditorHabits editor_habits(std::string_view setting) {
  if (editor_program_name(setting, nullptr) != "notepad") return {};
  return {true, true};
}

// The editor must be a program (not a batch file) that returns only once its
// window is closed; VS Code's is Code.exe, with its wait option.
std::string_view editor_examples() {
  // The commands are the same in every language; what follows them is
  // translated.
  static const std::string text = std::string(
                                      "  cmd:\n"
                                      "    set EDITOR=notepad.exe\n"
                                      "    set VISUAL=\"%LOCALAPPDATA%\\Programs\\Microsoft VS Code\\Code.exe\" --wait\n"
                                      "  PowerShell:\n"
                                      "    $env:EDITOR = 'notepad.exe'\n"
                                      "    $code = \"$env:LOCALAPPDATA\\Programs\\Microsoft VS Code\\Code.exe\"\n"
                                      "    $env:VISUAL = \"`\"$code`\" --wait\"\n") +
                                  _("  (an editor that returns at once needs its wait option; a batch file such\n"
                                    "  as VS Code's code.cmd is not run: name the program itself)\n");
  return text;
}

std::vector<std::string> editor_words(std::string_view setting) { return setting_words(setting); }

std::string editor_program_name(std::string_view setting, const char*) {
  std::string base = setting_words(setting).front();
  const std::size_t slash = base.find_last_of("\\/");
  if (slash != std::string::npos) base.erase(0, slash + 1);
  for (char& c : base) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (base.ends_with(".exe")) base.resize(base.size() - 4);
  return base;
}

}  // namespace platform::edit_host
