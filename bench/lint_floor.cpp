// SPDX-License-Identifier: MIT
// The least a checker that reads a data file pass by pass can do: each file
// named on the command line is opened and read whole five times, and the
// lines of every read are found with memchr, nothing more. The lint
// benchmark times eck-lint against it.
//   lint_floor FILE...
// Prints the number of lines found, so that the work cannot be left out.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kPasses = 5;
constexpr std::size_t kChunk = 64 * 1024;

// Lines of one read of the file, the last one without its line feed
// counted too; -1 when it cannot be read.
long lines_of(const char* path, char* buf) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  long lines = 0;
  bool open_line = false;  // bytes after the last line feed
  for (;;) {
    const ssize_t got = ::read(fd, buf, kChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return -1;
    }
    if (got == 0) break;
    const char* p = buf;
    const char* const end = buf + got;
    while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      ++lines;
      p = static_cast<const char*>(nl) + 1;
    }
    open_line = p < end;
  }
  ::close(fd);
  return lines + (open_line ? 1 : 0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char> buf(kChunk);
  long total = 0;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    for (int pass = 0; pass < kPasses; ++pass) {
      const long n = lines_of(argv[i], buf.data());
      if (n < 0) {
        std::fprintf(stderr, "lint_floor: %s: %s\n", argv[i], std::strerror(errno));
        status = 1;
        break;
      }
      total += n;
    }
  }
  std::printf("%ld\n", total);
  return status;
}
