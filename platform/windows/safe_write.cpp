// SPDX-License-Identifier: MIT
// The one way a file is written, on Windows: the whole new content into a
// new file beside the old one, flushed to the disk, then put in the old
// one's place in one step (ReplaceFileW, which keeps what the old file
// carries besides its bytes; MoveFileExW for a new name). Until then the
// old file stays whole; on any failure the new file is removed. A reparse
// point at the name (a symbolic link or a junction) is refused unless the
// caller asks for its target to be replaced.
#include "platform/safe_write.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/ending_signals.h"
#include "platform/windows/errors.h"
#include "platform/windows/roots.h"
#include "platform/windows/wide.h"

namespace platform {

namespace windows {

namespace {

std::mutex g_roots_lock;
std::vector<std::wstring> g_roots;  // an empty path: a number let go

}  // namespace

int hold_directory(std::wstring full_path) {
  std::lock_guard<std::mutex> lock(g_roots_lock);
  for (std::size_t i = 0; i < g_roots.size(); ++i) {
    if (g_roots[i].empty()) {
      g_roots[i] = std::move(full_path);
      return static_cast<int>(i);
    }
  }
  g_roots.push_back(std::move(full_path));
  return static_cast<int>(g_roots.size() - 1);
}

void let_go_directory(int dir) {
  std::lock_guard<std::mutex> lock(g_roots_lock);
  if (dir >= 0 && static_cast<std::size_t>(dir) < g_roots.size())
    g_roots[static_cast<std::size_t>(dir)].clear();
}

std::wstring path_in(int dir, std::string_view host_name) {
  std::wstring name = widen(host_name);
  const bool absolute =
      (name.size() >= 2 && name[1] == L':') || (!name.empty() && (name[0] == L'\\' || name[0] == L'/'));
  if (dir == AT_FDCWD || absolute) return name;
  std::lock_guard<std::mutex> lock(g_roots_lock);
  if (dir < 0 || static_cast<std::size_t>(dir) >= g_roots.size()) return name;
  std::wstring path = g_roots[static_cast<std::size_t>(dir)];
  if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
  return path + name;
}

}  // namespace windows

namespace {

using windows::errno_of;
using windows::path_in;

WriteResult failed(DWORD error) { return WriteResult{errno_of(error)}; }

// The facts of an open handle; false when the handle is no file on a disk.
bool facts_of(HANDLE h, FileFacts& out, DWORD* attributes = nullptr) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) return false;
  out.device = info.dwVolumeSerialNumber;
  out.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out.links = info.nNumberOfLinks;
  out.size =
      static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  // 100 ns steps since 1601, as ns since 1970.
  const std::uint64_t written = (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                info.ftLastWriteTime.dwLowDateTime;
  out.modified_ns = (static_cast<std::int64_t>(written) - 116444736000000000LL) * 100;
  const bool dir = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  out.mode = dir ? 0040755 : (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0100444 : 0100644;
  if (attributes) *attributes = info.dwFileAttributes;
  return true;
}

HANDLE open_existing(const std::wstring& path, DWORD access, bool follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, flags, nullptr);
}

bool write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD done = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
    if (!WriteFile(h, bytes.data(), want, &done, nullptr) || done == 0) return false;
    bytes.remove_prefix(done);
  }
  return true;
}

// The path a reparse point at path leads to, all the way.
std::optional<std::wstring> final_path(const std::wstring& path) {
  HANDLE h = open_existing(path, 0, true);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  wchar_t buf[32768];
  const DWORD n = GetFinalPathNameByHandleW(h, buf, 32768, FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= 32768) return std::nullopt;
  return std::wstring(buf, n);
}

std::atomic<void (*)(WriteMoment)> g_moment_hook{nullptr};

void moment(WriteMoment m) {
  if (auto hook = g_moment_hook.load(std::memory_order_relaxed)) hook(m);
}

// True when the file at path (a reparse point not followed) is the one
// expected.
bool is_expected(const std::wstring& path, const FileIdentity& expect) {
  HANDLE h = open_existing(path, 0, false);
  if (h == INVALID_HANDLE_VALUE) return false;
  FileFacts facts;
  DWORD attrs = 0;
  const bool ok =
      facts_of(h, facts, &attrs) && !(attrs & FILE_ATTRIBUTE_REPARSE_POINT) && facts.identity() == expect;
  CloseHandle(h);
  return ok;
}

}  // namespace

void set_write_moment_hook(void (*hook)(WriteMoment)) { g_moment_hook.store(hook); }

int file_facts(int dir, std::string_view name, bool follow, FileFacts& out) {
  HANDLE h = open_existing(path_in(dir, name), 0, follow);
  if (h == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  const bool ok = facts_of(h, out);
  CloseHandle(h);
  return ok ? 0 : EINVAL;
}

WriteResult replace_file(std::string_view name, std::string_view bytes, const ReplaceOptions& options,
                         int dir) {
  std::wstring target = path_in(dir, name);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool present = attributes != INVALID_FILE_ATTRIBUTES;
  if (present && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (options.links == Links::Refuse) return WriteResult{ELOOP};
    const auto to = final_path(target);
    if (!to) return failed(GetLastError());
    target = *to;
  }
  if (present && options.create_only) return WriteResult{EEXIST};
  // The attributes a user gives a file, which the new one takes on.
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  DWORD kept = 0;
  if (present) {
    HANDLE h = open_existing(target, 0, true);
    if (h == INVALID_HANDLE_VALUE) return failed(GetLastError());
    FileFacts facts;
    DWORD attrs = 0;
    const bool disk = facts_of(h, facts, &attrs);
    CloseHandle(h);
    if (!disk) return WriteResult{WriteResult::kNotOrdinaryFile};
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return WriteResult{EISDIR};
    if (attrs & FILE_ATTRIBUTE_READONLY) return WriteResult{EACCES};
    kept = attrs & kKept;
    if (options.expect && facts.identity() != *options.expect)
      return WriteResult{WriteResult::kNotTheFileRead};
  } else if (options.expect) {
    return WriteResult{WriteResult::kNotTheFileRead};
  } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
    // A device name (CON, NUL, COM1) has no attributes and is no file.
    HANDLE h = open_existing(target, 0, true);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return WriteResult{WriteResult::kNotOrdinaryFile};
    }
  }

  HoldEndingSignals hold;
  // The new file beside the old one, under a name no other writer uses.
  std::wstring temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (unsigned n = GetCurrentProcessId() ^ GetTickCount(); h == INVALID_HANDLE_VALUE; ++n) {
    temp = target + L".eck-" + std::to_wstring(n & 0xffffff) + L".tmp";
    h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
      const DWORD error = GetLastError();
      if (error == ERROR_ACCESS_DENIED && present && options.in_place_when_directory_is_closed)
        return write_in_place(name, bytes, InPlaceOptions{true, options.expect}, dir);
      return failed(error);
    }
  }
  const bool written = write_all(h, bytes) && (!options.durable || FlushFileBuffers(h));
  const DWORD write_error = written ? 0 : GetLastError();
  if (!CloseHandle(h) && written) {
    DeleteFileW(temp.c_str());
    return failed(GetLastError());
  }
  if (!written) {
    DeleteFileW(temp.c_str());
    return failed(write_error);
  }
  if (kept) SetFileAttributesW(temp.c_str(), kept);
  moment(WriteMoment::BeforeRename);
  if (options.expect && !is_expected(target, *options.expect)) {
    DeleteFileW(temp.c_str());
    return WriteResult{WriteResult::kNotTheFileRead};
  }
  // A name that must hold nothing is taken by a move that replaces
  // nothing: one made there meanwhile fails it.
  const DWORD move = (options.create_only ? 0 : MOVEFILE_REPLACE_EXISTING) |
                     (options.durable ? MOVEFILE_WRITE_THROUGH : 0);
  // An old file passes what it carries besides its bytes on to the new one:
  // its attributes (taken over above as well, since not every ReplaceFileW
  // passes them on), access list, alternate streams and creation time.
  // Should that fail with the old file left as it was, the new one is moved
  // over it all the same, as before, rather than not written at all; should
  // the old file be gone and the new one not yet in its place, it is moved
  // there.
  if (present && ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                              nullptr))
    return {};
  if (!MoveFileExW(temp.c_str(), target.c_str(), move)) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    return failed(error);
  }
  return {};
}

WriteResult write_in_place(std::string_view name, std::string_view bytes, const InPlaceOptions& options,
                           int dir) {
  HoldEndingSignals hold;
  const std::wstring target = path_in(dir, name);
  HANDLE h = open_existing(target, GENERIC_READ | GENERIC_WRITE, false);
  if (h == INVALID_HANDLE_VALUE) return failed(GetLastError());
  FileFacts facts;
  DWORD attrs = 0;
  if (!facts_of(h, facts, &attrs) || (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    return WriteResult{(attrs & FILE_ATTRIBUTE_DIRECTORY) ? EISDIR : WriteResult::kNotOrdinaryFile};
  }
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
    CloseHandle(h);
    return WriteResult{options.expect ? WriteResult::kNotTheFileRead : ELOOP};
  }
  if (options.expect && facts.identity() != *options.expect) {
    CloseHandle(h);
    return WriteResult{WriteResult::kNotTheFileRead};
  }
  if (options.single_link_only && facts.links > 1) {
    CloseHandle(h);
    return WriteResult{EMLINK};
  }
  // The old bytes are kept to be put back when the write fails half way.
  std::string old(static_cast<std::size_t>(facts.size), '\0');
  DWORD got = 0;
  if (!old.empty() &&
      (!ReadFile(h, old.data(), static_cast<DWORD>(old.size()), &got, nullptr) || got != old.size())) {
    CloseHandle(h);
    return failed(GetLastError());
  }
  // Room for the new length first, so that a full disk leaves the file as it was.
  LARGE_INTEGER length;
  length.QuadPart = static_cast<LONGLONG>(std::max(bytes.size(), old.size()));
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(h, length, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
    const DWORD error = GetLastError();
    CloseHandle(h);
    return failed(error);
  }
  SetFilePointerEx(h, start, nullptr, FILE_BEGIN);
  bool ok = write_all(h, bytes);
  DWORD error = ok ? 0 : GetLastError();
  if (ok) {
    moment(WriteMoment::InPlaceWritten);
    length.QuadPart = static_cast<LONGLONG>(bytes.size());
    ok = SetFilePointerEx(h, length, nullptr, FILE_BEGIN) && SetEndOfFile(h) && FlushFileBuffers(h);
    if (!ok) error = GetLastError();
  }
  if (!ok) {
    SetFilePointerEx(h, start, nullptr, FILE_BEGIN);
    write_all(h, old);
    length.QuadPart = static_cast<LONGLONG>(old.size());
    SetFilePointerEx(h, length, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
  }
  CloseHandle(h);
  return ok ? WriteResult{} : failed(error);
}

// Windows has no file-size limit that ends a process; a write past what the
// disk holds fails, and says so, as it is.
void let_writes_fail_past_size_limit() {}

}  // namespace platform
