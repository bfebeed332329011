// SPDX-License-Identifier: MIT
// The one way a file is written, on real files in a temporary directory.
#include "platform/safe_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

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

  const ReplaceOptions follow{Links::ReplaceTarget};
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
    const ReplaceOptions allowed{Links::Refuse, true};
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

}  // namespace
}  // namespace platform
