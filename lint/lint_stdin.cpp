// SPDX-License-Identifier: MIT
#include "lint/lint_stdin.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/dir_fd.h"
#include "platform/ending_signals.h"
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

// The most standard input may hold. The largest data file there can be has
// 3 + 12 header lines and 5 lines for each of 600 problems, then at most 4
// surplus lines, each of at most 239 bytes and a CR LF: 3,019 lines of 241
// bytes, under 720 KiB. A faulty file may well be longer (a line past 239
// bytes is read as two), so the bound leaves a margin of more than twenty
// times that, and still keeps what an endless stream (a device, a runaway
// program) could put in the temporary directory small.
constexpr std::size_t kMaxStdin = 16 * 1024 * 1024;

enum class Copy { Done, Failed, TooLarge };

// Standard input to its end into out, reading no more than one byte past
// kMaxStdin; Failed, with errno set, when it cannot be read or written.
Copy copy_stdin(std::ofstream& out) {
  std::vector<char> buf(64 * 1024);
  for (std::size_t total = 0;;) {
    const std::size_t want = std::min(buf.size(), kMaxStdin + 1 - total);
    const std::size_t n = std::fread(buf.data(), 1, want, stdin);
    total += n;
    if (total > kMaxStdin) return Copy::TooLarge;
    if (n > 0 && !out.write(buf.data(), static_cast<std::streamsize>(n))) return Copy::Failed;
    if (n < want) return std::ferror(stdin) ? Copy::Failed : Copy::Done;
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
  // A signal that ends the run meanwhile takes the copy and then its
  // directory with it; each is forgotten again before ~ScratchDir.
  const platform::RemovedOnEndingSignal file_on_signal(AT_FDCWD, file);
  const platform::RemovedOnEndingSignal dir_on_signal(AT_FDCWD, dir.path());
  errno = 0;
  std::ofstream out(platform::host_path(file), std::ios::binary | std::ios::trunc);
  if (!out)
    return unreadable_report(name, std::string("cannot copy standard input: ") + std::strerror(errno ? errno : EIO));
  errno = 0;
  const Copy copied = copy_stdin(out);
  const int saved = errno ? errno : EIO;
  out.close();
  if (copied == Copy::TooLarge)
    return unreadable_report(name, "standard input holds more than 16 MiB, more than any data file; not checked");
  if (copied == Copy::Failed || !out)
    return unreadable_report(name, std::string("cannot read standard input: ") + std::strerror(saved));
  Target t{dir.path(), "", ScratchDir::kName, ScratchDir::kName,
           std::make_shared<std::vector<std::string>>(1, ScratchDir::kName)};
  Runner runner;
  FileReport r = runner.check(t, false);
  r.path = name;
  return r;
}

}  // namespace lint
