// SPDX-License-Identifier: MIT
// Starting the editor: script editors in a temporary directory on PATH
// record what they were given and end in the ways an editor can.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "tests/platform/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class CountingConsole : public NullConsole {
 public:
  void suspend() override { ++suspended; }
  void resume() override { ++resumed; }
  int suspended = 0;
  int resumed = 0;
};

volatile sig_atomic_t g_caught = 0;
void note_signal(int sig) { g_caught = sig; }

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.empty());
    fs::create_directory(dir_ / "bin");
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", ((dir_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);

    // Writes its arguments, each ended by a zero byte, to args.out.
    script("record", "printf '%s\\0' \"$@\" > args.out\nexit 0\n");
    script("fails", "exit 1\n");
    script("killed", "kill -KILL $$\nsleep 5\n");
    script("interrupts_itself", "kill -INT $$\nsleep 5\nexit 0\n");
    script("interrupts_checker", "kill -INT $PPID\nkill -QUIT $PPID\nsleep 0.2\nexit 0\n");
    script("stops_and_continues",
           "(sleep 0.3; kill -CONT $$) &\nkill -TSTP $$\necho resumed > resumed.out\nexit 0\n");
    script("stops_checker", "(sleep 0.3; kill -CONT $PPID) &\nkill -TSTP $PPID\nsleep 0.5\nexit 0\n");
    std::ofstream(dir_ / "bin" / "not_executable") << "#!/bin/sh\nexit 0\n";
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  void script(const std::string& name, const std::string& body) {
    fs::path p = dir_ / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
  }

  int spawn(std::string_view program, std::vector<std::string> args) {
    ScopedServices scope({.console = &console_});
    return host_process().spawnlp(program, args);
  }

  static std::vector<std::string> recorded_args() {
    std::ifstream in("args.out", std::ios::binary);
    std::string all(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t z; (z = all.find('\0', start)) != std::string::npos; start = z + 1)
      args.push_back(all.substr(start, z - start));
    return args;
  }

  CountingConsole console_;
  TempCurrentDir temp_;
  const fs::path& dir_ = temp_.path();
  std::string saved_path_;
};

TEST_F(ProcessTest, SuccessOnlyWhenItRanAndEndedWithStatusZero) {
  struct Case {
    const char* program;
    bool success;
  };
  const std::vector<Case> cases = {
      {"record", true},          {"fails", false},          {"killed", false},
      {"no-such-editor", false}, {"not_executable", false}, {"", false},
  };
  for (const auto& c : cases) {
    console_.suspended = console_.resumed = 0;
    const int r = spawn(c.program, {"dummy", "d.eds", "d.log"});
    EXPECT_EQ(r == 0, c.success) << c.program << " gave " << r;
    if (*c.program) {
      // The terminal is handed over and taken back, whatever the editor did.
      EXPECT_EQ(console_.suspended, 1) << c.program;
      EXPECT_EQ(console_.resumed, 1) << c.program;
    }
  }
}

// Names reach the editor as single arguments, unchanged; one beginning with
// '-' or '+' as "./NAME", which names the same file but no option.
TEST_F(ProcessTest, NamesReachTheEditorAsTheyAre) {
  struct Case {
    std::string name;
    std::string received;
  };
  const std::vector<Case> cases = {
      {"a b.eds", "a b.eds"},
      {"it's \"q\".eds", "it's \"q\".eds"},
      {"a;touch pwned;.eds", "a;touch pwned;.eds"},
      {"$(touch pwned).eds", "$(touch pwned).eds"},
      {"`touch pwned`.eds", "`touch pwned`.eds"},
      {"*.eds", "*.eds"},
      {"-n.eds", "./-n.eds"},
      {"+q.eds", "./+q.eds"},
      {"--", "./--"},
      {"x-y+.eds", "x-y+.eds"},
      {"\x83\x68\x83\x8a\x83\x8b\x82\x50.eds", "ドリル１.eds"},  // Shift-JIS to the host's UTF-8
  };
  for (const auto& c : cases) {
    fs::remove("args.out");
    ASSERT_EQ(spawn("record", {"dummy", c.name, "+log.log"}), 0) << c.name;
    EXPECT_EQ(recorded_args(), (std::vector<std::string>{c.received, "./+log.log"})) << c.name;
  }
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(ProcessTest, ProgramNameIsConvertedToTheHostsForm) {
  script("エディタ", "printf '%s\\0' \"$@\" > args.out\n");
  auto sjis = Converter().utf8_to_cp932("エディタ");
  ASSERT_TRUE(sjis);
  EXPECT_EQ(spawn(*sjis, {"dummy", "d.eds", "d.log"}), 0);
  EXPECT_EQ(recorded_args(), (std::vector<std::string>{"d.eds", "d.log"}));
}

// A data file listed under its raw host bytes reaches the editor in them,
// and so does its log name.
TEST_F(ProcessTest, RawNamesReachTheEditorInTheirOwnBytes) {
  std::vector<std::string> listing = {"\x83\x68.eds"};  // not UTF-8 on the host
  host_files().adopt_listing(listing);
  ASSERT_EQ(spawn("record", {"dummy", "\x83\x68.eds", "\x83\x68.log"}), 0);
  EXPECT_EQ(recorded_args(), (std::vector<std::string>{"\x83\x68.eds", "\x83\x68.log"}));
}

// The interrupt and quit keys belong to the editor while it runs: the
// checker lets them pass, the editor gets them in their usual action, and
// the checker's own handling is back afterwards.
TEST_F(ProcessTest, InterruptAndQuitGoToTheEditorOnly) {
  struct sigaction mine {};
  mine.sa_handler = note_signal;
  sigemptyset(&mine.sa_mask);
  struct sigaction old_int {
  }, old_quit{};
  sigaction(SIGINT, &mine, &old_int);
  sigaction(SIGQUIT, &mine, &old_quit);
  g_caught = 0;

  EXPECT_EQ(spawn("interrupts_checker", {"dummy", "d.eds", "d.log"}), 0);
  EXPECT_EQ(g_caught, 0);
  EXPECT_NE(spawn("interrupts_itself", {"dummy", "d.eds", "d.log"}), 0);

  struct sigaction now {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, &note_signal);
  sigaction(SIGQUIT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, &note_signal);
  raise(SIGINT);
  EXPECT_EQ(g_caught, SIGINT);

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
}

// An editor stopped (Ctrl-Z) and continued does not end the wait: the
// checker goes on waiting until it has finished.
TEST_F(ProcessTest, StoppedEditorIsWaitedForUntilItEnds) {
  EXPECT_EQ(spawn("stops_and_continues", {"dummy", "d.eds", "d.log"}), 0);
  EXPECT_TRUE(fs::exists("resumed.out"));
  EXPECT_EQ(console_.suspended, 1);
  EXPECT_EQ(console_.resumed, 1);
}

// A stop sent to the whole job stops the checker by the usual action, not
// through its own handler (which would draw its screen over the editor's);
// the handler is back afterwards.
TEST_F(ProcessTest, StopWhileWaitingSetsTheCheckersOwnHandlingAside) {
  struct sigaction mine {
  }, old{};
  mine.sa_handler = note_signal;
  sigemptyset(&mine.sa_mask);
  sigaction(SIGTSTP, &mine, &old);
  g_caught = 0;
  EXPECT_EQ(spawn("stops_checker", {"dummy", "d.eds", "d.log"}), 0);
  EXPECT_EQ(g_caught, 0);
  struct sigaction now {};
  sigaction(SIGTSTP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, &note_signal);
  sigaction(SIGTSTP, &old, nullptr);
}

// What the editor leaves of its process group when it ends, killed or not
// (the user's editor under eck-edit, when eck-edit was killed), is ended
// too: it would go on running on the terminal under the checker's screen.
TEST_F(ProcessTest, WhatTheEditorLeavesOfItsGroupIsEnded) {
  script("leaves_child", "sleep 30 &\necho $! > child.pid\nexit 0\n");
  script("killed_leaving_child", "sleep 30 &\necho $! > child.pid\nkill -KILL $$\n");
  script("leaves_stubborn_child", "(trap '' TERM HUP; while :; do sleep 0.05; done) &\necho $! > child.pid\nexit 0\n");
  for (const char* name : {"leaves_child", "killed_leaving_child", "leaves_stubborn_child"}) {
    fs::remove("child.pid");
    spawn(name, {"dummy", "d.eds"});
    pid_t child = 0;
    std::ifstream("child.pid") >> child;
    ASSERT_GT(child, 0) << name;
    EXPECT_NE(kill(child, 0), 0) << name << ": process " << child << " is still running";
    kill(child, SIGKILL);
  }
}

}  // namespace
}  // namespace platform
