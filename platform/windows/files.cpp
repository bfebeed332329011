// The host's files and the directory search over the current directory, on
// Windows. The system's names cross here: the name registry gives the host
// name as UTF-8, which the Win32 calls take as UTF-16.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/host_services.h"
#include "platform/names.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

using windows::narrow;
using windows::widen;

class HostInput : public InputFile {
 public:
  explicit HostInput(HANDLE h) : h_(h) {}
  ~HostInput() override { CloseHandle(h_); }
  HostInput(const HostInput&) = delete;
  HostInput& operator=(const HostInput&) = delete;

  std::ptrdiff_t read(std::span<char> buf) override {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buf.size(), 1 << 30));
    if (!ReadFile(h_, buf.data(), want, &got, nullptr)) return -1;
    return static_cast<std::ptrdiff_t>(got);
  }

 private:
  HANDLE h_;
};

class HostOutput : public OutputFile {
 public:
  explicit HostOutput(HANDLE h) : h_(h) {}
  ~HostOutput() override {
    if (h_ != INVALID_HANDLE_VALUE) close();
  }
  HostOutput(const HostOutput&) = delete;
  HostOutput& operator=(const HostOutput&) = delete;

  bool write(std::string_view bytes) override {
    if (h_ == INVALID_HANDLE_VALUE) return false;
    pending_.append(bytes);
    if (pending_.size() >= kFlushAt) flush();
    return ok_;
  }

  bool close() override {
    if (h_ == INVALID_HANDLE_VALUE) return false;
    flush();
    if (!CloseHandle(h_)) ok_ = false;
    h_ = INVALID_HANDLE_VALUE;
    return ok_;
  }

 private:
  static constexpr std::size_t kFlushAt = 16 * 1024;

  void flush() {
    std::string_view rest = pending_;
    while (ok_ && !rest.empty()) {
      DWORD done = 0;
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 1 << 30));
      if (!WriteFile(h_, rest.data(), want, &done, nullptr) || done == 0) {
        ok_ = false;
      } else {
        rest.remove_prefix(done);
      }
    }
    pending_.clear();
  }

  HANDLE h_;
  bool ok_ = true;
  std::string pending_;
};

// True for an ordinary file on a disk: not a directory, not a device or a
// pipe, and (where asked) not a reparse point such as a symbolic link or a
// junction.
bool ordinary_file(HANDLE h, bool reparse_allowed) {
  if (GetFileType(h) != FILE_TYPE_DISK) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return false;
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
  if (!reparse_allowed && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  return true;
}

class HostFiles : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_read(std::string_view name) override {
    if (name.empty()) return nullptr;
    // Only an ordinary file is read: a directory is no text, and a named
    // pipe or a device (CON, NUL, COM1) in a file's place would hold the
    // run up or read what is no data file.
    HANDLE h = CreateFileW(widen(host_name(name)).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    if (!ordinary_file(h, true)) {
      CloseHandle(h);
      return nullptr;
    }
    return std::make_unique<HostInput>(h);
  }

  std::unique_ptr<OutputFile> create(std::string_view name) override {
    if (name.empty()) return nullptr;
    // The file written is an ordinary file of that very name: a reparse
    // point there (a symbolic link or a junction, which could lead the
    // write into a data file) is opened as itself and refused, as a
    // directory or a device is. It is emptied only once it is known to be
    // such a file.
    HANDLE h = CreateFileW(widen(host_name(name)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    if (!ordinary_file(h, false) || !SetEndOfFile(h)) {
      CloseHandle(h);
      return nullptr;
    }
    return std::make_unique<HostOutput>(h);
  }
};

class HostDirs : public DirSearch {
 public:
  int findfirst(std::string_view pattern, int /*attrib*/, FindRecord& rec) override {
    rec.found = name_registry().adopt_listing(matching_files(host_name(pattern)));
    rec.next = 0;
    // The host's directory order is its own; the menu lists by bytes, as on
    // every host.
    std::sort(rec.found.begin(), rec.found.end());
    return findnext(rec);
  }

 private:
  // The ordinary files of the current directory whose names match: no
  // directories or devices, no hidden or system files (which the search of
  // attribute 0 passes over), no dot files. A symbolic link to a file
  // counts as that file.
  static std::vector<std::string> matching_files(std::string_view pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileExW(L"*", FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return names;
    constexpr DWORD kSkip =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
      if (entry.dwFileAttributes & kSkip) continue;
      if (entry.cFileName[0] == L'.') continue;
      std::string name = narrow(entry.cFileName);
      if (!matches_pattern(pattern, name)) continue;
      names.push_back(std::move(name));
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
  }
};

}  // namespace

FileSystem& host_files() {
  static HostFiles files;
  return files;
}

DirSearch& host_dirs() {
  static HostDirs dirs;
  return dirs;
}

}  // namespace platform
