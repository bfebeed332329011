// SPDX-License-Identifier: MIT
// Host names on Windows are UTF-8 for the system's services and UTF-16 for
// Win32; the C++ file system library takes a narrow string in the ANSI code
// page, so paths are made from and read back as UTF-16 explicitly.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/host_services.h"
#include "platform/windows/console_events.h"
#include "platform/windows/user_only.h"
#include "platform/windows/wide.h"

namespace platform {

std::vector<std::string> host_arguments(int argc, char** argv) {
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(windows::narrow(wide[i]));
  LocalFree(wide);
  return out;
}

std::string_view path_separators() { return "/\\"; }

bool names_follow_directly(std::string_view directory) {
  return directory.size() == 2 && directory[1] == ':' &&
         ((directory[0] >= 'A' && directory[0] <= 'Z') || (directory[0] >= 'a' && directory[0] <= 'z'));
}

// Through the host's own UTF-16 form, which carries every NTFS name (the
// library's UTF-8 conversion refuses a lone surrogate). A drive alone is
// its current directory, which the C runtime's status call takes only as
// "Z:.".
std::filesystem::path host_path(const std::string& host_name) {
  return std::filesystem::path(windows::widen(names_follow_directly(host_name) ? host_name + "." : host_name));
}

std::string host_string(const std::filesystem::path& path) { return windows::narrow(path.native()); }

// The narrow fopen takes the ANSI code page, in which most names of a
// Japanese user's folders have no spelling; the wide one takes them all.
std::FILE* open_host_stream(const std::string& host_name, const char* mode) {
  return _wfopen(host_path(host_name).c_str(), windows::widen(mode).c_str());
}

int online_processors() {
  const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return n > 0 ? static_cast<int>(n) : 1;
}

// No line ends are changed on the way in or out (the C runtime's text mode
// would write CR LF for each LF); a console's output code page is UTF-8 for
// the run and put back on every way out.
void prepare_standard_streams() {
  for (int fd : {0, 1, 2}) _setmode(fd, _O_BINARY);
  windows::use_utf8_output_code_page();
}

long read_standard_input(std::span<char> into) {
  const unsigned most = into.size() < (1u << 30) ? static_cast<unsigned>(into.size()) : (1u << 30);
  return _read(0, into.data(), most);
}

// Under the user's own temporary directory, with an access list of the
// user alone: the directory's own, not the one the temporary directory
// hands down (which a temporary directory set elsewhere, TEMP on a shared
// drive, may make readable by others).
std::string make_private_directory(const std::string& stem) {
  wchar_t base[MAX_PATH + 1];
  if (GetTempPathW(MAX_PATH + 1, base) == 0) {
    errno = ENOENT;
    return {};
  }
  return windows::make_user_only_directory(std::wstring(base) + windows::widen(stem), true);
}

}  // namespace platform
