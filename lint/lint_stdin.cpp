// SPDX-License-Identifier: MIT
#include "lint/lint_stdin.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/host_services.h"

namespace lint {

namespace {

// A directory of its own for the copy of standard input, readable by this
// user alone, removed with what it holds when this goes.
class ScratchDir {
 public:
  ScratchDir() : path_(platform::make_private_directory("eck-lint-stdin")) {}
  ~ScratchDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(platform::host_path(path_), ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

  static constexpr const char* kName = "stdin.eds";

 private:
  std::string path_;
};

// Standard input to its end into out; false, with errno set, when it cannot
// be read.
bool copy_stdin(std::ofstream& out) {
  std::vector<char> buf(64 * 1024);
  for (;;) {
    const std::size_t n = std::fread(buf.data(), 1, buf.size(), stdin);
    if (n > 0 && !out.write(buf.data(), static_cast<std::streamsize>(n))) return false;
    if (n < buf.size()) return !std::ferror(stdin);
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
  errno = 0;
  std::ofstream out(platform::host_path(file), std::ios::binary | std::ios::trunc);
  if (!out)
    return unreadable_report(name, std::string("cannot copy standard input: ") + std::strerror(errno ? errno : EIO));
  errno = 0;
  const bool copied = copy_stdin(out);
  const int saved = errno ? errno : EIO;
  out.close();
  if (!copied || !out)
    return unreadable_report(name, std::string("cannot read standard input: ") + std::strerror(saved));
  Target t{dir.path(), "", ScratchDir::kName, ScratchDir::kName,
           std::make_shared<std::vector<std::string>>(1, ScratchDir::kName)};
  Runner runner;
  FileReport r = runner.check(t, false);
  r.path = name;
  return r;
}

}  // namespace lint
