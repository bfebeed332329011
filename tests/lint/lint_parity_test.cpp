// SPDX-License-Identifier: MIT
// For every data file of the source tree: the error log eck-lint writes is
// byte for byte the one a whole scripted run of eck writes, and the two
// agree on the error count and the last line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/testing/scripted_keyboard.h"
#include "src/sn_main.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "eck-parity-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class InDir {
 public:
  explicit InDir(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~InDir() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The one file besides the data file that a run left in its directory.
std::optional<std::string> log_left(const fs::path& dir, const fs::path& data) {
  std::optional<std::string> log;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename() == data.filename()) continue;
    EXPECT_FALSE(log.has_value()) << "more than one file written";
    log = read_file(e.path());
  }
  return log;
}

std::vector<fs::path> data_files() {
  std::vector<fs::path> out;
  for (const char* top : {"examples", "tests"}) {
    fs::path root = fs::path(ECK_SOURCE_DIR) / top;
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::string ext = e.path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext == ".eds") out.push_back(e.path());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct Result {
  int errors = -1;
  int line = -1;
  std::optional<std::string> log;
};

// eck as a user runs it: RETURN takes the file from the menu, then ESC
// answers every header prompt, takes the end at the closing choice and is
// the final key.
Result run_eck(const fs::path& data) {
  TempDir dir;
  fs::copy_file(data, dir.path() / data.filename());
  Result r;
  {
    InDir in(dir.path());
    platform::ScreenConsole console;
    platform::ScriptedKeyboard keys{platform::kScanReturn};
    keys.on_dry = [] {};
    struct : platform::ErrorStream {
      void write(std::string_view) override {}
    } errors;
    platform::ScopedServices installed({&console, &keys, &platform::host_files(), &platform::host_dirs(),
                                        &platform::host_process(), &errors});
    auto checker = std::make_unique<eck::ControlMain>();
    eck::run_checker(*checker);
    r.errors = checker->cb_errors;
    r.line = checker->cb_line;
  }
  r.log = log_left(dir.path(), data);
  return r;
}

// The built eck-lint on its own copy of the file, named by its full path.
Result run_lint(const fs::path& data) {
  TempDir dir;
  fs::path copy = dir.path() / data.filename();
  fs::copy_file(data, copy);
  int out[2];
  if (::pipe(out) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(ECK_LINT_PATH, "eck-lint", "--format=json", "--", copy.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string json;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) json.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  Result r;
  std::smatch m;
  if (std::regex_search(json, m, std::regex(R"("errors": (\d+), "line": (\d+))"))) {
    r.errors = std::stoi(m[1]);
    r.line = std::stoi(m[2]);
  } else {
    ADD_FAILURE() << "no result in " << json;
  }
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), r.errors == 0 ? 0 : 1) << json;
  r.log = log_left(dir.path(), data);
  return r;
}

TEST(LintParity, LogsAndCountsAgreeWithEckForEveryDataFile) {
  const std::vector<fs::path> files = data_files();
  ASSERT_FALSE(files.empty()) << "no data files under examples/ or tests/";
  bool some_log = false;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    Result eck = run_eck(f);
    Result lint = run_lint(f);
    EXPECT_EQ(lint.errors, eck.errors);
    EXPECT_EQ(lint.line, eck.line);
    ASSERT_EQ(lint.log.has_value(), eck.log.has_value());
    if (eck.log) {
      EXPECT_EQ(*lint.log, *eck.log);
      some_log = true;
    }
  }
  EXPECT_TRUE(some_log) << "no data file with errors: no log was compared";
}

}  // namespace
