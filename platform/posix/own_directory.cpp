// SPDX-License-Identifier: MIT
#include "platform/posix/own_directory.h"

#include <unistd.h>

#include <array>

namespace platform {

std::string own_directory() {
  // Linux names the program's file in /proc; elsewhere nothing is told.
  std::array<char, 4096> self{};
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  // A name as long as the buffer may have been cut short.
  if (n <= 0 || static_cast<std::size_t>(n) >= self.size()) return {};
  std::string dir(self.data(), static_cast<std::size_t>(n));
  const std::size_t slash = dir.rfind('/');
  if (slash == std::string::npos) return {};
  dir.erase(slash + 1);
  return dir;
}

}  // namespace platform
