// SPDX-License-Identifier: MIT
// One data file checked in-process by the runner eck-lint uses.
#include "lint/lint_check.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lint/lint_jobs.h"
#include "platform/host_services.h"
#include "platform/testing/line_rule.h"
#include "platform/testing/memfs.h"
#include "tests/platform/temp_dir.h"

namespace lint {
namespace {

namespace fs = std::filesystem;

// Lines, each ended with CR LF.
std::string lines(std::initializer_list<std::string_view> all) {
  std::string out;
  for (std::string_view l : all) out.append(l).append("\r\n");
  return out;
}

// One unit, one good choice-kind record.
const std::string kGood = lines(
    {"comment", "title 1", "1", "unit", "0 0", "question", "apple orange", "the answer is @apple", "about"});
// Three units; a record for unit 2, good only where three units are known.
const std::string kThreeUnits = lines(
    {"comment", "title 1", "3", "u1", "u2", "u3", "2 0", "question", "apple orange", "@apple", "about"});
// A bad unit count line: the record's unit number is judged against the
// unit count a good line set before, 0 in a fresh checker.
const std::string kBadUnitCount =
    lines({"comment", "title 1", "x", "0 0", "question", "apple orange", "@apple", "about"});

// Opens each file a given number of times, then refuses: the data file
// disappears in the middle of a check.
class VanishingFiles : public platform::MemoryFileSystem {
 public:
  int opens_left = 0;
  std::unique_ptr<platform::InputFile> open_read(std::string_view name) override {
    if (opens_left-- <= 0) return nullptr;
    return MemoryFileSystem::open_read(name);
  }
};

Target target(const std::string& name) { return {".", "", name, name, nullptr}; }

// The host's files, with the data file replaced by a named pipe just before
// a given open of it.
class PipeInTheWay : public platform::FileSystem {
 public:
  PipeInTheWay(std::string name, int pipe_at) : name_(std::move(name)), pipe_at_(pipe_at) {}
  std::unique_ptr<platform::InputFile> open_read(std::string_view name) override {
    if (name == name_ && ++opens_ == pipe_at_) {
      ::unlink(name_.c_str());
      ::mkfifo(name_.c_str(), 0600);
    }
    return platform::host_files().open_read(name);
  }
  std::unique_ptr<platform::OutputFile> create(std::string_view name) override {
    return platform::host_files().create(name);
  }

 private:
  std::string name_;
  int pipe_at_;
  int opens_ = 0;
};

TEST(LintCheck, GoodFileHasNoFindings) {
  platform::MemoryFileSystem fs;
  fs.files["g.eds"] = kGood;
  Runner runner(fs, fs);
  FileReport r = runner.check(target("g.eds"), true);
  EXPECT_TRUE(r.readable);
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.line, 10);
  EXPECT_TRUE(r.findings.empty());
  EXPECT_FALSE(r.log.has_value());
  EXPECT_EQ(fs.files.count("g.log"), 0u);
}

TEST(LintCheck, NothingIsCarriedFromOneFileToTheNext) {
  platform::MemoryFileSystem fs;
  fs.files["a.eds"] = kThreeUnits;
  fs.files["b.eds"] = kBadUnitCount;
  Runner runner(fs, fs);
  FileReport alone = runner.check(target("b.eds"), false);
  ASSERT_TRUE(runner.check(target("a.eds"), false).findings.empty());
  FileReport after = runner.check(target("b.eds"), false);
  ASSERT_FALSE(alone.findings.empty());
  ASSERT_EQ(after.findings.size(), alone.findings.size());
  for (std::size_t i = 0; i < alone.findings.size(); ++i) {
    EXPECT_EQ(after.findings[i].line, alone.findings[i].line);
    EXPECT_EQ(after.findings[i].text, alone.findings[i].text);
  }
  EXPECT_EQ(after.errors, alone.errors);
  // With the three units of a.eds kept, the code line 0 0 would be good.
  EXPECT_EQ(alone.errors, 2);
}

// One runner checks file after file with one checker object, set back
// before each: every data file of the examples and the tests, in their order
// and in the reverse order, gets the report a fresh runner gives it.
TEST(LintCheck, OneRunnerGivesEveryFileTheReportOfAFreshOne) {
  platform::MemoryFileSystem fs;
  std::vector<std::string> names;
  for (const char* top : {"examples", "tests"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(ECK_SOURCE_DIR) / top)) {
      std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".eds" && ext != ".EDS")) continue;
      std::ifstream in(e.path(), std::ios::binary);
      names.push_back("f" + std::to_string(names.size()) + ".eds");
      fs.files[names.back()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
  }
  ASSERT_GE(names.size(), 10u);
  // Files that go by what an earlier check left, were it left: line 2
  // without a number keeps the declared number, a bad code line the answer
  // kind. Each follows a file of other values.
  const std::vector<std::string> carried = {
      kThreeUnits, lines({"comment", "title x", "1", "unit"}),
      lines({"comment", "title 2", "1", "unit", "0 0", "q", "a b", "@a", "about", "0 1", "q", "", "@word",
             "about"}),
      lines({"comment", "title 1", "1", "unit", "x", "question", "", "the answer @word", "about"})};
  for (const std::string& text : carried) {
    names.push_back("f" + std::to_string(names.size()) + ".eds");
    fs.files[names.back()] = text;
  }
  auto summary = [](const FileReport& r) {
    std::string s = std::to_string(r.readable) + " " + std::to_string(r.errors) + " " +
                    std::to_string(r.line) + " " + std::to_string(r.interrupted) + " " +
                    std::to_string(r.not_shift_jis);
    for (const Finding& f : r.findings)
      s += "\n" + std::to_string(f.line) + " " + std::to_string(f.place) + " " + f.text + " | " + f.line_text;
    return s;
  };
  std::map<std::string, std::string> fresh;
  for (const std::string& n : names) fresh[n] = summary(Runner(fs, fs).check(target(n), false));
  Runner one(fs, fs);
  for (const std::string& n : names) EXPECT_EQ(summary(one.check(target(n), false)), fresh[n]) << n;
  for (auto n = names.rbegin(); n != names.rend(); ++n)
    EXPECT_EQ(summary(one.check(target(*n), false)), fresh[*n]) << *n << ", in reverse";
}

TEST(LintCheck, FileThatCannotBeOpenedIsNotCheckedAndGetsNoLog) {
  platform::MemoryFileSystem fs;
  fs.files["u.eds"] = kGood;
  fs.unreadable["u.eds"] = true;
  Runner runner(fs, fs);
  FileReport r = runner.check(target("u.eds"), true);
  EXPECT_FALSE(r.readable);
  EXPECT_EQ(r.errors, 0);
  EXPECT_FALSE(r.log.has_value());
  EXPECT_EQ(fs.files.count("u.log"), 0u);
}

// A data file is read once, for the look at its bytes and every pass: one
// that goes away after that is checked all the same, as it was.
TEST(LintCheck, FileLostAfterItsReadIsCheckedWhole) {
  VanishingFiles fs;
  fs.files["v.eds"] = kGood;
  fs.opens_left = 1;
  Runner runner(fs, fs);
  FileReport r = runner.check(target("v.eds"), true);
  EXPECT_TRUE(r.readable);
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.line, 10);
}

// A file too large to be held in memory is opened by each pass afresh.
TEST(LintCheck, LargeFileLostDuringTheCheckIsNotReadable) {
  // The first open finds the size, the second is eck-lint's own look at the
  // bytes, then one per pass: the passes after the first good_passes find
  // the file gone.
  for (int good_passes = 0; good_passes < 5; ++good_passes) {
    SCOPED_TRACE(good_passes);
    VanishingFiles fs;
    fs.files["v.eds"] = platform::past_memory_bound(kGood);
    fs.opens_left = 2 + good_passes;
    Runner runner(fs, fs);
    FileReport r = runner.check(target("v.eds"), true);
    EXPECT_FALSE(r.readable);
    // Never a clean result for a file that was not read to its end.
    EXPECT_NE(r.errors, 0);
  }
}

// A tree of data files in a temporary current directory: two directories
// of files of every kind, two files whose logs share one name, a file named
// by itself and a path that does not exist.
class LintJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    const std::string kinds[] = {kGood, kThreeUnits, kBadUnitCount};
    for (const char* dir : {"d1", "d2"}) {
      fs::create_directory(dir);
      for (int i = 0; i < 30; ++i) put(std::string(dir) + "/f" + std::to_string(i) + ".eds", kinds[i % 3]);
    }
    // Both leave d1/s.log; the one checked last, s.eds, is the one that stays.
    put("d1/s.b.eds", kBadUnitCount);
    put("d1/s.eds", lines({"comment", "title x"}));
  }

  static void put(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }

  // What eck-lint reports for the paths, in the order it reports them, with
  // the logs left in d1 and d2 (which are removed for the next run).
  struct Run {
    std::vector<std::string> reports;
    std::map<std::string, std::string> logs;
  };
  static Run run(int jobs) {
    Run out;
    const std::vector<std::string> paths = {"d1", "d2/f7.eds", "missing", "d2", "./d1/s.eds"};
    Plan plan = plan_paths(paths, false, true, [] { return FileReport{}; });
    check_in_order(plan.targets, plan.made, true, jobs, [&](FileReport& r) {
      std::string line = r.path + " " + std::to_string(r.readable) + " " + std::to_string(r.errors) + " " +
                         std::to_string(r.line) + " " + r.log.value_or("-");
      for (const Finding& f : r.findings) line += " " + std::to_string(f.line) + ":" + f.text;
      for (const Message& m : r.messages) line += " (" + m.text + ")";
      out.reports.push_back(line);
    });
    for (const char* dir : {"d1", "d2"})
      for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".log") {
          std::ifstream in(e.path(), std::ios::binary);
          out.logs[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
          fs::remove(e.path());
        }
    return out;
  }

  platform::TempCurrentDir temp_;
};

// However many workers there are, the reports and logs are those of
// checking the files one by one: in the command line's order, each file's
// findings its own, the log of two files sharing a name the later one's.
TEST_F(LintJobsTest, WorkersGiveWhatOneByOneGives) {
  const Run one = run(1);
  ASSERT_EQ(one.reports.size(), 32u + 1 + 1 + 30 + 1);
  EXPECT_EQ(one.reports[0].substr(0, 9), "d1/f0.eds");
  EXPECT_EQ(one.reports[32].substr(0, 9), "d2/f7.eds");
  EXPECT_EQ(one.reports[33], "missing 0 0 0 - (No such file or directory)");
  // The log each of the two files sharing one log name leaves alone.
  std::map<std::string, std::string> alone;
  for (const std::string name : {"s.eds", "s.b.eds"}) {
    Runner runner;
    ASSERT_TRUE(runner.check({"d1", "d1/", name, name, nullptr}, true).log.has_value());
    std::ifstream in("d1/s.log", std::ios::binary);
    alone[name] = std::string(std::istreambuf_iterator<char>(in), {});
    fs::remove("d1/s.log");
  }
  ASSERT_NE(alone["s.eds"], alone["s.b.eds"]);
  EXPECT_EQ(one.logs.at("d1/s.log"), alone["s.eds"]);
  for (int jobs : {2, 5, 16, 200}) {
    SCOPED_TRACE(jobs);
    const Run many = run(jobs);
    EXPECT_EQ(many.reports, one.reports);
    EXPECT_EQ(many.logs, one.logs);
  }
}

// While the reports are not handed on (the output is slow to take them),
// the workers stop a bounded way ahead instead of checking every file and
// holding every report. The files the workers open meanwhile are counted.
TEST_F(LintJobsTest, WorkersWaitWhileTheirReportsAreNotHandedOn) {
  constexpr int kFiles = 1500;
  fs::create_directory("many");
  for (int i = 0; i < kFiles; ++i) put("many/m" + std::to_string(i) + ".eds", kBadUnitCount);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, "many", IN_OPEN), 0);
  std::set<std::string> opened;
  auto count_opened = [&] {
    alignas(inotify_event) char buf[64 * 1024];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0) opened.insert(e->name);
        p += sizeof(inotify_event) + e->len;
      }
    return opened.size();
  };
  Plan plan = plan_paths({"many"}, false, true, [] { return FileReport{}; });
  ASSERT_EQ(plan.targets.size(), static_cast<std::size_t>(kFiles));
  std::size_t while_held = 0;
  bool first = true;
  check_in_order(plan.targets, plan.made, false, 2, [&](FileReport&) {
    if (!first) return;
    first = false;
    // The workers go as far as they will, till the count stands still.
    while_held = count_opened();
    for (int wait = 0; wait < 50; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const std::size_t before = while_held;
      while_held = count_opened();
      if (while_held == before && while_held >= 2) break;
    }
  });
  count_opened();
  ::close(watch);
  EXPECT_GE(while_held, 2u);
  EXPECT_LT(while_held, static_cast<std::size_t>(kFiles) / 2);
  EXPECT_EQ(opened.size(), static_cast<std::size_t>(kFiles));  // and then every file was checked
}

// No worker changes the process's current directory, not even for a moment:
// each finds its files in their own directory.
TEST_F(LintJobsTest, CurrentDirectoryNeverMoves) {
  struct stat start {};
  ASSERT_EQ(::stat(".", &start), 0);
  std::atomic<bool> done{false}, moved{false};
  std::thread watcher([&] {
    while (!done) {
      struct stat now {};
      if (::stat(".", &now) != 0 || now.st_ino != start.st_ino || now.st_dev != start.st_dev) moved = true;
    }
  });
  for (int jobs : {1, 4}) run(jobs);
  done = true;
  watcher.join();
  EXPECT_FALSE(moved);
}

// A data file too large to be held in memory that turns into a named pipe
// between two passes is said to be no ordinary file and counts as
// unreadable, as a file that went away does; no pass waits on the pipe. (The
// first two opens are the look at its size and at its bytes.) A file held
// in memory is read before the pipe comes.
TEST(LintCheck, DataFileReplacedByANamedPipeIsNotAnOrdinaryFile) {
  {
    platform::TempCurrentDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::ofstream("p.eds", std::ios::binary) << kGood;
    PipeInTheWay files("p.eds", 2);
    Runner runner(files, platform::host_dirs());
    FileReport r = runner.check(target("p.eds"), true);
    EXPECT_TRUE(r.readable);
    EXPECT_EQ(r.errors, 0);
  }
  for (int pipe_at = 3; pipe_at <= 7; ++pipe_at) {
    SCOPED_TRACE(pipe_at);
    platform::TempCurrentDir dir;
    ASSERT_FALSE(dir.path().empty());
    std::ofstream("p.eds", std::ios::binary) << platform::past_memory_bound(kGood);
    PipeInTheWay files("p.eds", pipe_at);
    Runner runner(files, platform::host_dirs());
    FileReport r = runner.check(target("p.eds"), true);
    EXPECT_FALSE(r.readable);
    std::vector<std::string> said;
    for (const Message& m : r.messages) said.push_back(m.text);
    EXPECT_NE(std::find(said.begin(), said.end(), "not an ordinary file"), said.end()) << testing::PrintToString(said);
  }
}

}  // namespace
}  // namespace lint
