// SPDX-License-Identifier: MIT
// The process's own host facts on Linux: host names are the bytes as they
// are (the arguments and the paths of the C++ file system library hold them
// unchanged), the processors are those of its affinity mask.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/host_services.h"
#include "platform/text_out.h"

namespace platform {

std::vector<std::string> host_arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::string_view path_separators() { return "/"; }

bool names_follow_directly(std::string_view) { return false; }

std::filesystem::path host_path(const std::string& host_name) { return std::filesystem::path(host_name); }

std::string host_string(const std::filesystem::path& path) { return path.string(); }

bool write_text(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

std::FILE* open_host_stream(const std::string& host_name, const char* mode) {
  return std::fopen(host_name.c_str(), mode);
}

int online_processors() {
  int n = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  return n;
}

// Bytes are bytes on Linux; nothing to prepare.
void prepare_standard_streams() {}

long read_standard_input(std::span<char> into) { return ::read(STDIN_FILENO, into.data(), into.size()); }

std::string make_private_directory(const std::string& stem) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + stem + ".XXXXXX";
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace platform
