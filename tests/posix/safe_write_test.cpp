// SPDX-License-Identifier: MIT
// The one way a file is written, on real files in a temporary directory.
#include "platform/safe_write.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ending_signals.h"
#include "platform/replacing_output.h"
#include "tests/platform/expecting_write.h"
#include "tests/platform/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

void put(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
}

std::string content(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> entries(const fs::path& dir = ".") {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

mode_t mode_of(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::lstat(name.c_str(), &st), 0) << name;
  return st.st_mode & 07777;
}

ino_t inode_of(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::lstat(name.c_str(), &st), 0) << name;
  return st.st_ino;
}

// Runs body in a child process and gives its exit status: for what changes
// the whole process (a file-size limit, another user).
template <typename Body>
int in_child(Body body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What a shell command prints; empty when it fails.
std::string shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return ::pclose(p) == 0 ? out : std::string();
}

// The access list and the extended attributes of a file as the tools show
// them (the file's name left out).
std::string carried(const std::string& name) {
  return shell("getfacl -cp '" + name + "'") + shell("getfattr -d -m - '" + name + "' | tail -n +2");
}

struct stat stat_of(const std::string& name) {
  struct stat st {};
  EXPECT_EQ(::lstat(name.c_str(), &st), 0) << name;
  return st;
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr uid_t kDaemon = 1;

// Becomes another user (with that user's own groups) for the rest of a child
// process.
bool become(uid_t user, gid_t group) {
  const gid_t groups[] = {group};
  return ::setgroups(1, groups) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0;
}

class SafeWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }
  TempCurrentDir temp_;
};

TEST_F(SafeWriteTest, NewFileTakesTheUmaskAndAnOldOneKeepsItsPermissions) {
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(replace_file("new.log", "first\r\n").ok());
  EXPECT_EQ(content("new.log"), "first\r\n");
  EXPECT_EQ(mode_of("new.log"), 0644u);

  // Permissions the mask would keep, take away, or never give a new file.
  for (mode_t mode : {0604u, 0444u, 0666u, 02644u}) {
    put("old.log", std::string(100000, 'a'));
    ASSERT_EQ(::chmod("old.log", mode), 0);
    ASSERT_TRUE(replace_file("old.log", "short").ok()) << std::oct << mode;
    EXPECT_EQ(content("old.log"), "short");
    EXPECT_EQ(mode_of("old.log"), mode) << std::oct << mode;
    ASSERT_EQ(::chmod("old.log", 0644), 0);
  }
  ::umask(mask);
  EXPECT_EQ(entries(), (std::set<std::string>{"new.log", "old.log"}));  // no new file left behind
}

// A hard link at the name is not written through: the name gets a new file
// and the other name keeps its bytes.
TEST_F(SafeWriteTest, HardLinkAtTheNameKeepsTheOtherNamesBytes) {
  put("other.eds", "the data of another file");
  ASSERT_EQ(::link("other.eds", "x.log"), 0);
  ASSERT_TRUE(replace_file("x.log", "findings").ok());
  EXPECT_EQ(content("other.eds"), "the data of another file");
  EXPECT_EQ(content("x.log"), "findings");
  EXPECT_NE(inode_of("x.log"), inode_of("other.eds"));
}

TEST_F(SafeWriteTest, SymbolicLinkIsRefusedOrItsTargetReplacedAsAsked) {
  fs::create_directory("sub");
  put("sub/data.eds", "old data");
  fs::create_symlink("sub/data.eds", "link.eds");
  fs::create_symlink("link.eds", "chain.eds");

  EXPECT_EQ(replace_file("link.eds", "new").error, ELOOP);
  EXPECT_EQ(content("sub/data.eds"), "old data");
  EXPECT_TRUE(fs::is_symlink("link.eds"));

  ReplaceOptions follow;
  follow.links = Links::ReplaceTarget;
  ASSERT_TRUE(replace_file("chain.eds", "new data", follow).ok());
  EXPECT_TRUE(fs::is_symlink("chain.eds"));
  EXPECT_TRUE(fs::is_symlink("link.eds"));
  EXPECT_EQ(content("sub/data.eds"), "new data");
  EXPECT_EQ(entries("sub"), std::set<std::string>{"data.eds"});

  fs::create_symlink("loop.eds", "loop.eds");
  EXPECT_EQ(replace_file("loop.eds", "x", follow).error, ELOOP);
}

TEST_F(SafeWriteTest, WhatIsNoOrdinaryFileIsLeftAlone) {
  fs::create_directory("dir.log");
  ASSERT_EQ(::mkfifo("pipe.log", 0600), 0);
  put("plain", "p");
  struct Case {
    const char* name;
    int error;
  };
  for (const Case& c : {Case{"dir.log", EISDIR}, Case{"pipe.log", WriteResult::kNotOrdinaryFile},
                        Case{"plain/x.log", ENOTDIR}, Case{"nodir/x.log", ENOENT}, Case{"", ENOENT}}) {
    const WriteResult r = replace_file(c.name, "bytes");
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_FALSE(r.reason().empty()) << c.name;
  }
  EXPECT_EQ(replace_file("/dev/null", "bytes").error, WriteResult::kNotOrdinaryFile);
  EXPECT_EQ(WriteResult{WriteResult::kNotOrdinaryFile}.reason(), "not an ordinary file");
  EXPECT_EQ(entries(), (std::set<std::string>{"dir.log", "pipe.log", "plain"}));
  EXPECT_EQ(content("plain"), "p");
}

// The file-size limit stops the write: the old file stays whole, the new
// one is gone, and the reason is the limit's.
TEST_F(SafeWriteTest, FailedWriteLeavesTheOldFileAndRemovesTheNewOne) {
  put("x.log", "old log");
  put("grow.log", "old");
  const int status = in_child([] {
    let_writes_fail_past_size_limit();
    struct rlimit small {};
    ::getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 10;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return 90;
    if (replace_file("x.log", std::string(50, 'n')).error != EFBIG) return 91;
    if (write_in_place("grow.log", std::string(50, 'n')).error != EFBIG) return 92;
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(content("x.log"), "old log");
  EXPECT_EQ(content("grow.log"), "old");
  EXPECT_EQ(entries(), (std::set<std::string>{"grow.log", "x.log"}));
}

// Writing in place is for a file whose every name must see the change.
TEST_F(SafeWriteTest, InPlaceWriteReachesEveryHardLink) {
  put("a.eds", "old longer content");
  ASSERT_EQ(::link("a.eds", "b.eds"), 0);
  const ino_t inode = inode_of("a.eds");
  FileFacts facts;
  ASSERT_EQ(file_facts(AT_FDCWD, "a.eds", false, facts), 0);
  EXPECT_EQ(facts.links, 2u);

  EXPECT_EQ(write_in_place("a.eds", "new", true).error, EMLINK);
  EXPECT_EQ(content("b.eds"), "old longer content");
  ASSERT_TRUE(write_in_place("a.eds", "new").ok());
  EXPECT_EQ(content("b.eds"), "new");
  ASSERT_TRUE(write_in_place("b.eds", "a content longer than before").ok());
  EXPECT_EQ(content("a.eds"), "a content longer than before");
  EXPECT_EQ(inode_of("a.eds"), inode);

  fs::create_symlink("a.eds", "link.eds");
  EXPECT_EQ(write_in_place("link.eds", "x").error, ELOOP);
  EXPECT_EQ(write_in_place("missing.eds", "x").error, ENOENT);
  EXPECT_EQ(content("a.eds"), "a content longer than before");
}

// Facts taken with links followed tell two names of one file apart from two
// files.
TEST_F(SafeWriteTest, SameFileThroughHardAndSymbolicLinks) {
  put("x.eds", "data");
  put("y.eds", "data");
  ASSERT_EQ(::link("x.eds", "hard.log"), 0);
  fs::create_symlink("x.eds", "soft.log");
  FileFacts x, other;
  ASSERT_EQ(file_facts(AT_FDCWD, "x.eds", true, x), 0);
  for (const char* name : {"hard.log", "soft.log"}) {
    ASSERT_EQ(file_facts(AT_FDCWD, name, true, other), 0) << name;
    EXPECT_TRUE(same_file(x, other)) << name;
  }
  ASSERT_EQ(file_facts(AT_FDCWD, "soft.log", false, other), 0);
  EXPECT_FALSE(same_file(x, other));
  ASSERT_EQ(file_facts(AT_FDCWD, "y.eds", true, other), 0);
  EXPECT_FALSE(same_file(x, other));
  EXPECT_EQ(file_facts(AT_FDCWD, "missing", true, other), ENOENT);
}

// The names are taken inside the directory given, wherever the current
// directory is.
TEST_F(SafeWriteTest, NamesAreTakenInTheDirectoryGiven) {
  fs::create_directory("root");
  put("root/x.log", "old");
  const int dir = ::open("root", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  EXPECT_TRUE(replace_file("x.log", "new", {}, dir).ok());
  EXPECT_TRUE(replace_file("y.log", "made", {}, dir).ok());
  ::close(dir);
  EXPECT_EQ(content("root/x.log"), "new");
  EXPECT_EQ(content("root/y.log"), "made");
  EXPECT_EQ(entries(), std::set<std::string>{"root"});
}

// A directory that takes no new file: an old file there with no other link
// may be written in place when the caller allows it; a linked one never is.
TEST_F(SafeWriteTest, ClosedDirectoryWritesInPlaceOnlyWhenAllowedAndUnlinked) {
  fs::create_directory("closed");
  put("closed/x.log", "old log");
  put("closed/other.eds", "data");
  ASSERT_EQ(::link("closed/other.eds", "closed/linked.log"), 0);
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();  // the superuser is not bound by permissions
  ASSERT_EQ(::chmod(".", 0755), 0);
  for (const char* f : {"closed/x.log", "closed/other.eds"}) ASSERT_EQ(::chown(f, user, user), 0) << f;
  ASSERT_EQ(::chmod("closed", 0555), 0);

  const int status = in_child([user] {
    if (::geteuid() != user && (::setgid(user) != 0 || ::setuid(user) != 0)) return 90;
    if (replace_file("closed/x.log", "new log").error != EACCES) return 91;
    ReplaceOptions allowed;
    allowed.in_place_when_directory_is_closed = true;
    if (replace_file("closed/linked.log", "new log", allowed).error != EACCES) return 92;
    if (replace_file("closed/new.log", "new log", allowed).error != EACCES) return 93;
    if (!replace_file("closed/x.log", "new log", allowed).ok()) return 94;
    return 0;
  });
  ::chmod("closed", 0755);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(content("closed/x.log"), "new log");
  EXPECT_EQ(content("closed/other.eds"), "data");
  EXPECT_EQ(entries("closed"), (std::set<std::string>{"linked.log", "other.eds", "x.log"}));
}

// The rewritten file keeps its access list and its extended attributes, and
// takes none it did not have: a directory's default list would give the
// new file one.
TEST_F(SafeWriteTest, AccessListsAndAttributesAreKept) {
  fs::create_directory("d");
  put("d/listed.eds", "old");
  put("d/plain.eds", "old");
  if (shell("setfacl -m u:daemon:--- d/listed.eds && setfattr -n user.note -v kept d/listed.eds && echo ok")
          .empty() ||
      shell("setfacl -d -m u:daemon:rwx d && echo ok").empty())
    GTEST_SKIP() << "no access lists or user attributes on this file system, or no setfacl/setfattr";
  for (const char* name : {"d/listed.eds", "d/plain.eds"}) {
    const std::string before = carried(name);
    ASSERT_FALSE(before.empty()) << name;
    const ino_t inode = inode_of(name);
    ASSERT_TRUE(replace_file(name, "new bytes").ok()) << name;
    EXPECT_EQ(content(name), "new bytes");
    EXPECT_EQ(carried(name), before) << name;
    EXPECT_NE(inode_of(name), inode) << name << ": written by a new file";
  }
  EXPECT_NE(carried("d/listed.eds").find("user:daemon:---"), std::string::npos);
  EXPECT_NE(carried("d/listed.eds").find("user.note=\"kept\""), std::string::npos);
  EXPECT_EQ(carried("d/plain.eds").find("daemon"), std::string::npos);
  EXPECT_EQ(entries("d"), (std::set<std::string>{"listed.eds", "plain.eds"}));
}

// Owner and group stay as they were, whoever writes: by a new file where
// the writer may give it them, else by a write in place. The data files and
// the logs alike, and their access lists and attributes with them.
TEST_F(SafeWriteTest, OwnerAndGroupAreKeptOrTheFileIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make files of other users";
  struct Case {
    const char* what;
    uid_t writer;
    gid_t writer_group;
    gid_t dir_group;
    mode_t dir_mode;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool in_place;
  };
  const Case cases[] = {
      {"root's file in a set-group-id directory", 0, 0, kDaemon, 02775, 0, 0, 0640, false},
      {"group member's write to root's file", kNobody, kNogroup, kNogroup, 02775, 0, kNogroup, 0664, true},
      {"another user's file", kNobody, kNogroup, 0, 0777, kDaemon, kDaemon, 0666, true},
      {"own file in another group's set-group-id directory", kNobody, kNogroup, kDaemon, 02777, kNobody,
       kNogroup, 0644, false},
      {"own file of a group the writer is not in", kNobody, kNogroup, 0, 0777, kNobody, kDaemon, 0644, true},
  };
  ASSERT_EQ(::chmod(".", 0755), 0);
  const bool lists = !shell("setfacl --version").empty();
  int n = 0;
  for (const Case& c : cases) {
    for (bool log : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (log ? ", a log" : ", a data file"));
      const std::string dir = "d" + std::to_string(++n);
      const std::string name = dir + (log ? "/x.log" : "/x.eds");
      fs::create_directory(dir);
      ASSERT_EQ(::chown(dir.c_str(), 0, c.dir_group), 0);
      ASSERT_EQ(::chmod(dir.c_str(), c.dir_mode), 0);
      put(name, "old line\r\nold tail\r\n");
      ASSERT_EQ(::chown(name.c_str(), c.owner, c.group), 0);
      ASSERT_EQ(::chmod(name.c_str(), c.mode), 0);
      if (lists) shell("setfacl -m u:daemon:--- " + name + " && setfattr -n user.note -v kept " + name);
      const std::string before = lists ? carried(name) : "";
      const ino_t inode = inode_of(name);

      const int status = in_child([&] {
        if (c.writer != 0 && !become(c.writer, c.writer_group)) return 90;
        if (!log) return replace_file(name, "new\r\n").ok() ? 0 : 91;
        auto out = replacing_output(AT_FDCWD, name);
        return out->write("new\r\n") && out->close() ? 0 : 92;
      });
      EXPECT_EQ(status, 0);
      EXPECT_EQ(content(name), "new\r\n");
      const struct stat st = stat_of(name);
      EXPECT_EQ(st.st_uid, c.owner);
      EXPECT_EQ(st.st_gid, c.group);
      EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
      EXPECT_EQ(st.st_ino == inode, c.in_place);
      if (lists) {
        EXPECT_EQ(carried(name), before);
      }
      EXPECT_EQ(entries(dir).size(), 1u) << "no file left beside it";
    }
  }
}

// A file whose owner a new file cannot take is written in place or not at
// all: with other hard links it would be written through them, and one the
// writer may not write stays its owner's. Every name keeps its bytes.
TEST_F(SafeWriteTest, FileOfAnotherUserThatCannotBeWrittenInPlaceIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to make files of other users";
  ASSERT_EQ(::chmod(".", 0777), 0);
  put("linked.log", "data");
  ASSERT_EQ(::link("linked.log", "y.eds"), 0);
  ASSERT_EQ(::chown("linked.log", kDaemon, kDaemon), 0);
  ASSERT_EQ(::chmod("linked.log", 0666), 0);
  put("theirs.eds", "their data");
  ASSERT_EQ(::chown("theirs.eds", kDaemon, kDaemon), 0);
  ASSERT_EQ(::chmod("theirs.eds", 0644), 0);
  const int status = in_child([] {
    if (!become(kNobody, kNogroup)) return 90;
    for (const char* name : {"linked.log", "theirs.eds"}) {
      const WriteResult r = replace_file(name, "findings");
      if (r.error != WriteResult::kOwnerNotKept || r.reason().empty()) return 91;
    }
    return 0;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(content("y.eds"), "data");
  EXPECT_EQ(content("theirs.eds"), "their data");
  EXPECT_EQ(stat_of("theirs.eds").st_uid, kDaemon);
  EXPECT_EQ(entries(), (std::set<std::string>{"linked.log", "theirs.eds", "y.eds"}));
}

// The file written is the one read: another file, or a symbolic link, put
// at its name meanwhile, or a change of its bytes, refuses the write, and
// nothing is written anywhere.
TEST_F(SafeWriteTest, OnlyTheFileReadIsWritten) {
  struct Case {
    const char* what;
    void (*meanwhile)();
    bool in_place;
  };
  const Case cases[] = {
      {"untouched", [] {}, false},
      {"untouched, in place", [] {}, true},
      {"a link to another file of the same bytes",
       [] {
         ASSERT_EQ(::unlink("x.eds"), 0);
         fs::create_symlink("other.eds", "x.eds");
       },
       false},
      {"a link, in place",
       [] {
         ASSERT_EQ(::unlink("x.eds"), 0);
         fs::create_symlink("other.eds", "x.eds");
       },
       true},
      {"another file renamed over it", [] { ASSERT_EQ(::rename("copy.eds", "x.eds"), 0); }, false},
      {"another file renamed over it, in place", [] { ASSERT_EQ(::rename("copy.eds", "x.eds"), 0); }, true},
      {"its bytes written over", [] { put("x.eds", "olD data"); }, false},
      {"removed", [] { ASSERT_EQ(::unlink("x.eds"), 0); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* f : {"x.eds", "other.eds", "copy.eds"}) put(f, "old data");
    FileFacts read;
    ASSERT_EQ(file_facts(AT_FDCWD, "x.eds", true, read), 0);
    c.meanwhile();
    const WriteResult r = write_expecting("x.eds", "new data", read, c.in_place);
    const bool untouched = std::string(c.what).rfind("untouched", 0) == 0;
    if (untouched) {
      EXPECT_TRUE(r.ok()) << r.reason();
      EXPECT_EQ(content("x.eds"), "new data");
    } else {
      EXPECT_EQ(r.error, WriteResult::kNotTheFileRead) << r.reason();
      EXPECT_NE(content("x.eds"), "new data");
    }
    EXPECT_EQ(content("other.eds"), "old data");
    for (const std::string& e : entries()) EXPECT_NE(e[0], '.') << e;
    for (const std::string& e : entries()) fs::remove(e);
  }
}

// A name that must hold nothing: the new file is put there when it is
// free; a file or a link there, or a file another program makes there at
// the last moment before the new one takes the name, fails the write with
// EEXIST and keeps what it is, and no new file is left beside it.
TEST_F(SafeWriteTest, CreateOnlyNeverTakesTheNameOfAnotherFile) {
  struct Case {
    const char* what;
    void (*before)();
    void (*meanwhile)(WriteMoment);
    int error;
  };
  const Case cases[] = {
      {"the name is free", [] {}, nullptr, 0},
      {"a file is there", [] { put("x.eds", "theirs"); }, nullptr, EEXIST},
      {"a link leading nowhere is there", [] { ASSERT_EQ(::symlink("nowhere", "x.eds"), 0); }, nullptr, EEXIST},
      {"a file is made there meanwhile", [] {},
       [](WriteMoment m) {
         if (m == WriteMoment::BeforeRename) put("x.eds", "theirs");
       },
       EEXIST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    const bool link = fs::is_symlink("x.eds");
    ReplaceOptions options;
    options.create_only = true;
    set_write_moment_hook(c.meanwhile);
    const WriteResult r = replace_file("x.eds", "ours", options);
    set_write_moment_hook(nullptr);
    EXPECT_EQ(r.error, c.error) << r.reason();
    if (link)
      EXPECT_EQ(fs::read_symlink("x.eds"), "nowhere");
    else
      EXPECT_EQ(content("x.eds"), c.error == 0 ? "ours" : "theirs");
    EXPECT_EQ(entries(), std::set<std::string>{"x.eds"});
    fs::remove("x.eds");
  }
}

// A directory of the path swapped for a link to another directory while
// the new file is being written does not move the write there: the new
// bytes take the place of the file read, under the directory's new name.
TEST_F(SafeWriteTest, DirectorySwappedForALinkDuringTheWriteDoesNotMoveIt) {
  fs::create_directory("sub");
  fs::create_directory("victim");
  put("sub/x.eds", "old data");
  put("victim/x.eds", "old data");
  FileFacts read;
  ASSERT_EQ(file_facts(AT_FDCWD, "sub/x.eds", true, read), 0);
  set_write_moment_hook([](WriteMoment m) {
    if (m != WriteMoment::BeforeRename) return;
    ::rename("sub", "moved");
    ::symlink("victim", "sub");
  });
  const WriteResult r = write_expecting("sub/x.eds", "new data", read, false);
  set_write_moment_hook(nullptr);
  EXPECT_TRUE(r.ok()) << r.reason();
  EXPECT_EQ(content("victim/x.eds"), "old data");
  EXPECT_EQ(content("moved/x.eds"), "new data");
  EXPECT_EQ(entries("victim"), std::set<std::string>{"x.eds"});
  EXPECT_EQ(entries("moved"), std::set<std::string>{"x.eds"});
}

// An ending signal that comes while a write is between states waits until
// the file is whole, then ends the program as it would have: by its default
// action, or by the handler the program had. No temporary file is left, and
// the file holds all of its new bytes.
WriteMoment g_signal_at;
int g_signal;
void send_signal(WriteMoment m) {
  if (m != g_signal_at) return;
  ::kill(::getpid(), g_signal);
  // Time for the signal to reach a thread that does not hold it off.
  ::usleep(20000);
}
void own_handler(int) { ::_exit(77); }

TEST_F(SafeWriteTest, EndingSignalDuringAWriteWaitsUntilTheFileIsWhole) {
  struct Case {
    const char* what;
    WriteMoment at;
    int signal;
    bool linked;        // a hard link at the name: written in place
    bool own_handler;   // the program has a handler of its own that ends it
    bool other_thread;  // another thread runs that does not hold the signals off
  };
  const Case cases[] = {
      {"TERM before the rename", WriteMoment::BeforeRename, SIGTERM, false, false, false},
      {"HUP before the truncate of a linked file", WriteMoment::InPlaceWritten, SIGHUP, true, false, false},
      {"INT before the rename, the program's handler", WriteMoment::BeforeRename, SIGINT, false, true, false},
      {"QUIT before the truncate, the program's handler", WriteMoment::InPlaceWritten, SIGQUIT, true, true,
       false},
      {"TERM before the rename, another thread", WriteMoment::BeforeRename, SIGTERM, false, false, true},
      {"TERM before the truncate, another thread", WriteMoment::InPlaceWritten, SIGTERM, true, false, true},
  };
  const std::string old_bytes = "old first line\r\n" + std::string(5000, 'o') + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("h.eds", old_bytes);
    ::unlink("h2.eds");
    if (c.linked) {
      ASSERT_EQ(::link("h.eds", "h2.eds"), 0);
    }
    const int status = in_child([&] {
      struct rlimit none {};
      ::setrlimit(RLIMIT_CORE, &none);  // QUIT's default would leave a core
      if (c.own_handler) {
        struct sigaction a {};
        a.sa_handler = own_handler;
        sigemptyset(&a.sa_mask);
        ::sigaction(c.signal, &a, nullptr);
      }
      std::thread other;
      if (c.other_thread)
        other = std::thread([] {
          for (;;) ::pause();
        });
      g_signal_at = c.at;
      g_signal = c.signal;
      set_write_moment_hook(send_signal);
      const WriteResult r = c.linked ? write_in_place("h.eds", "new\r\n") : replace_file("h.eds", "new\r\n");
      return r.ok() ? 50 : 51;  // the signal should have ended the program first
    });
    EXPECT_EQ(status, c.own_handler ? 77 : 128 + c.signal);
    const std::set<std::string> names =
        c.linked ? std::set<std::string>{"h.eds", "h2.eds"} : std::set<std::string>{"h.eds"};
    for (const std::string& name : names) EXPECT_EQ(content(name), "new\r\n") << name;
    EXPECT_EQ(entries(), names);
  }
}

// A registered scratch file, and a directory registered after the file it
// holds, are removed when an ending signal ends the program, whether a hold
// defers the signal until it ends or none lives (a copy of standard input
// is made before any write); they are left when the program ends on its
// own.
TEST_F(SafeWriteTest, RegisteredFileIsRemovedAtAnEndingSignal) {
  struct Case {
    bool signalled;
    bool held;
  };
  for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(std::string(c.signalled ? "signalled" : "ended on its own") + (c.held ? ", held" : ", no hold"));
    put("scratch", "a copy of standard input");
    fs::create_directory("scratch.d");
    put("scratch.d/copy", "another copy");
    const int status = in_child([c] {
      RemovedOnEndingSignal scratch(AT_FDCWD, "scratch");
      RemovedOnEndingSignal copy(AT_FDCWD, "scratch.d/copy");
      RemovedOnEndingSignal dir(AT_FDCWD, "scratch.d");
      if (!scratch.registered() || !copy.registered() || !dir.registered()) return 90;
      if (c.held) {
        HoldEndingSignals hold;
        if (c.signalled) ::kill(::getpid(), SIGTERM);
        if (!fs::exists("scratch")) return 91;  // the signal waits for the hold
      } else if (c.signalled) {
        ::kill(::getpid(), SIGTERM);
      }
      return 0;
    });
    EXPECT_EQ(status, c.signalled ? 128 + SIGTERM : 0);
    EXPECT_EQ(fs::exists("scratch"), !c.signalled);
    EXPECT_EQ(fs::exists("scratch.d"), !c.signalled);
  }
}

}  // namespace
}  // namespace platform
