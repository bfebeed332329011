// SPDX-License-Identifier: MIT
// The host's files and the directory search of one directory, on Windows.
// The system's names cross here: the listing's registry gives the host name
// as UTF-8, which the Win32 calls take as UTF-16 inside the object's root.
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/names.h"
#include "platform/translate.h"
#include "platform/windows/roots.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

using windows::narrow;
using windows::path_in;

class HostInput : public InputFile {
 public:
  HostInput(HANDLE h, std::ptrdiff_t size) : h_(h), size_(size) {}
  ~HostInput() override { CloseHandle(h_); }
  HostInput(const HostInput&) = delete;
  HostInput& operator=(const HostInput&) = delete;

  std::ptrdiff_t read(std::span<char> buf) override {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buf.size(), 1 << 30));
    if (!ReadFile(h_, buf.data(), want, &got, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(got);
  }
  std::ptrdiff_t size() const override { return size_; }

 private:
  HANDLE h_;
  std::ptrdiff_t size_;
};


}  // namespace

// The ordinary files of a directory whose names match: no directories or
// devices, no hidden or system files (which a search of attribute 0 passes
// over), no dot files. A symbolic link to a file counts as that file.
std::vector<std::string> matching_files(int root, std::string_view pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry{};
  HANDLE find = FindFirstFileExW(path_in(root, "*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                 nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return names;
  constexpr DWORD kSkip =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  do {
    if ((entry.dwFileAttributes & kSkip) || entry.cFileName[0] == L'.') continue;
    // The pattern is matched against the long name only: the short 8.3 name
    // Windows also matches would let "*.eds" find "x.edsx".
    std::string name = narrow(entry.cFileName);
    if (matches_pattern(pattern, name)) names.push_back(std::move(name));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return names;
}

std::unique_ptr<InputFile> HostFiles::open_read(std::string_view name) {
  if (name.empty()) return nullptr;
  const std::string host = host_name(name);
  // Only an ordinary file is read: a directory is no text, and a named pipe
  // or a device (CON, NUL, COM1) in a file's place would hold the run up or
  // read what is no data file.
  HANDLE h = CreateFileW(path_in(root_, host).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
    CloseHandle(h);
    error_write(host + ": " + local_text(_("not an ordinary file")) + "\n");
    return nullptr;
  }
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  const bool fits = size <= static_cast<std::uint64_t>(PTRDIFF_MAX);
  return std::make_unique<HostInput>(h, fits ? static_cast<std::ptrdiff_t>(size) : -1);
}

OpenDirectory::OpenDirectory(const std::string& path, Use /*use*/) {
  const std::wstring wide = windows::widen(path.empty() ? "." : path);
  wchar_t full[32768];
  const DWORD n = GetFullPathNameW(wide.c_str(), 32768, full, nullptr);
  const DWORD attrs = n > 0 && n < 32768 ? GetFileAttributesW(full) : INVALID_FILE_ATTRIBUTES;
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    error_ = ENOENT;
  } else if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    error_ = ENOTDIR;
  } else {
    fd_ = windows::hold_directory(std::wstring(full, n));
  }
}

OpenDirectory::~OpenDirectory() {
  if (fd_ >= 0) windows::let_go_directory(fd_);
}

HostFiles& host_files() {
  static HostFiles files;
  return files;
}

DirSearch& host_dirs() { return host_files(); }

std::optional<FileFacts> open_file_facts(int fd) {
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1) return std::nullopt;
  const HANDLE h = reinterpret_cast<HANDLE>(handle);
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  FileFacts f;
  // As the host's file facts number a file: its volume and its index there.
  f.device = info.dwVolumeSerialNumber;
  f.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return f;
}

}  // namespace platform
