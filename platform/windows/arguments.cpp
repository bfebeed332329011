// Host names on Windows are UTF-8 for the system's services and UTF-16 for
// Win32; the C++ file system library takes a narrow string in the ANSI code
// page, so paths are made from and read back as UTF-8 explicitly.
#include <windows.h>
#include <shellapi.h>

#include "platform/host/host_services.h"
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

std::filesystem::path host_path(const std::string& host_name) {
  return std::filesystem::path(std::u8string(host_name.begin(), host_name.end()));
}

std::string host_string(const std::filesystem::path& path) {
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace platform
