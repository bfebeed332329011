#include "lint/lint_stdin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace lint {

namespace {

// A directory of its own for the copy of standard input, readable by this
// user alone, removed with what it holds when this goes.
class ScratchDir {
 public:
  ScratchDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/eck-lint-stdin.XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchDir() {
    if (path_.empty()) return;
    ::unlink((path_ + "/" + kName).c_str());
    ::rmdir(path_.c_str());
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

  static constexpr const char* kName = "stdin.eds";

 private:
  std::string path_;
};

bool copy_all(int from, int to) {
  std::vector<char> buf(64 * 1024);
  for (;;) {
    ssize_t n = ::read(from, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (const char* p = buf.data(); n > 0;) {
      ssize_t w = ::write(to, p, static_cast<std::size_t>(n));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      p += w;
      n -= w;
    }
  }
}

}  // namespace

FileReport check_stdin(const std::string& name) {
  // Each pass of the check opens its file afresh, so standard input is
  // first copied whole into a file of its own.
  ScratchDir dir;
  if (dir.path().empty())
    return unreadable_report(name, std::string("cannot make a scratch directory: ") + std::strerror(errno));
  const std::string file = dir.path() + "/" + ScratchDir::kName;
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    return unreadable_report(name, std::string("cannot copy standard input: ") + std::strerror(errno));
  const bool copied = copy_all(0, fd);
  const int saved = errno;
  if (::close(fd) != 0 || !copied)
    return unreadable_report(
        name, std::string("cannot read standard input: ") + std::strerror(copied ? errno : saved));
  Target t{dir.path(), "", ScratchDir::kName, ScratchDir::kName,
           std::make_shared<std::vector<std::string>>(1, ScratchDir::kName)};
  Runner runner;
  FileReport r = runner.check(t, false);
  r.path = name;
  return r;
}

}  // namespace lint
