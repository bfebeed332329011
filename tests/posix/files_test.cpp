// SPDX-License-Identifier: MIT
// The host's files and directory search, in a temporary current directory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/names.h"
#include "tests/platform/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(temp_.path().empty()); }

  static void put(const std::string& host_name, const std::string& content) {
    std::ofstream(host_name, std::ios::binary) << content;
  }
  static std::string host_content(const std::string& host_name) {
    std::ifstream in(host_name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Everything an open file gives, through the system's name.
  static std::optional<std::string> read_all(std::string_view system_name) {
    auto file = host_files().open_read(system_name);
    if (!file) return std::nullopt;
    std::string all;
    std::array<char, 7> buf;  // small reads, to see that they add up
    for (std::ptrdiff_t n; (n = file->read(buf)) > 0;) all.append(buf.data(), static_cast<std::size_t>(n));
    return all;
  }
  static bool write_file(std::string_view system_name, std::string_view content) {
    auto file = host_files().create(system_name);
    return file && file->write(content) && file->close();
  }
  static std::vector<std::string> search(std::string_view pattern) {
    std::vector<std::string> names;
    FindRecord rec;
    for (int r = host_dirs().findfirst(pattern, 0, rec); r == 0; r = host_dirs().findnext(rec))
      names.push_back(rec.name);
    EXPECT_NE(host_dirs().findnext(rec), 0);  // a finished search stays finished
    return names;
  }
  static std::set<std::string> directory() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
  }

  TempCurrentDir temp_;
  const fs::path& dir_ = temp_.path();
};

TEST_F(HostFilesTest, CreateWritesAndEmptiesAnEarlierLongerFile) {
  ASSERT_TRUE(write_file("x.log", std::string(100000, 'a')));
  EXPECT_EQ(host_content("x.log"), std::string(100000, 'a'));
  ASSERT_TRUE(write_file("x.log", "short\n"));
  EXPECT_EQ(host_content("x.log"), "short\n");
  EXPECT_EQ(read_all("x.log"), "short\n");
}

TEST_F(HostFilesTest, WhatCannotBeOpenedOrCreated) {
  fs::create_directory("sub.eds");
  put("plain", "p");
  EXPECT_EQ(host_files().open_read("missing.eds"), nullptr);
  EXPECT_EQ(host_files().open_read("sub.eds"), nullptr);  // a directory is no data file
  EXPECT_EQ(host_files().open_read(""), nullptr);
  EXPECT_FALSE(write_file("sub.eds", "x"));  // nothing is written into a directory
  EXPECT_TRUE(fs::is_directory("sub.eds"));
  EXPECT_FALSE(write_file("plain/x.log", "x"));
  EXPECT_FALSE(write_file("nodir/x.log", "x"));
  EXPECT_EQ(host_files().create(""), nullptr);
  EXPECT_EQ(directory(), (std::set<std::string>{"plain", "sub.eds"}));
}

TEST_F(HostFilesTest, PermissionsAreHonoured) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  put("locked.eds", "secret");
  fs::permissions("locked.eds", fs::perms::none);
  EXPECT_EQ(host_files().open_read("locked.eds"), nullptr);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(write_file("new.log", "x"));
}

// Only an ordinary file is read: a named pipe or a device in a file's place
// is refused at once instead of holding the run up.
TEST_F(HostFilesTest, OpenReadRefusesWhatIsNotAnOrdinaryFile) {
  ASSERT_EQ(::mkfifo("eck.sys", 0600), 0);
  EXPECT_EQ(host_files().open_read("eck.sys"), nullptr);
  if (fs::exists("/dev/zero")) {
    EXPECT_EQ(host_files().open_read("/dev/zero"), nullptr);
  }
  put("a.eds", "data");
  fs::create_symlink("a.eds", "b.eds");
  EXPECT_EQ(read_all("b.eds"), "data");  // a link to an ordinary file is read
}

// A log that does not reach the disk whole (here the file size limit stops
// it) is reported by close, not taken as written, with the host's reason;
// the earlier log stays as it was.
TEST_F(HostFilesTest, WriteErrorIsReportedByClose) {
  put("big.log", "old");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  void (*old_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto file = host_files().create("big.log");
  ASSERT_NE(file, nullptr);
  file->write("the log lines");
  const bool closed = file->close();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(closed);
  EXPECT_EQ(file->reason(), "big.log: File too large");
  EXPECT_EQ(host_content("big.log"), "old");
  EXPECT_EQ(directory(), std::set<std::string>{"big.log"});
}

// The log is written only as an ordinary file of its own name: a device or
// named pipe of that name is refused, and so is a symbolic link, which could
// lead the write into a data file. A hard link of that name to a data file
// is not written through: the name gets a file of its own.
TEST_F(HostFilesTest, CreateRefusesWhatIsNotAnOrdinaryFile) {
  if (fs::exists("/dev/null")) {
    EXPECT_FALSE(write_file("/dev/null", "x"));
  }
  ASSERT_EQ(::mkfifo("pipe.log", 0600), 0);
  EXPECT_FALSE(write_file("pipe.log", "x"));
  put("drill.eds", "data");
  fs::create_symlink("drill.eds", "drill.log");
  auto file = host_files().create("drill.log");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->write("log"));
  EXPECT_FALSE(file->close());
  EXPECT_EQ(file->reason(), "drill.log: the name is a symbolic link");
  EXPECT_EQ(host_content("drill.eds"), "data");

  put("other.eds", "other data");
  ASSERT_EQ(::link("other.eds", "x.log"), 0);
  EXPECT_TRUE(write_file("x.log", "log"));
  EXPECT_EQ(host_content("other.eds"), "other data");
  EXPECT_EQ(host_content("x.log"), "log");
}

// The log name and the data file compared as files, through the names the
// system holds: a link of either kind between them makes them one.
TEST_F(HostFilesTest, SameFileFollowsLinks) {
  put("x.eds", "data");
  ASSERT_EQ(::link("x.eds", "x.log"), 0);
  put("z.log", "data");
  fs::create_symlink("z.log", "z.eds");
  EXPECT_TRUE(host_files().same_file("x.log", "x.eds") && host_files().same_file("z.log", "z.eds"));
  EXPECT_FALSE(host_files().same_file("z.log", "x.eds") || host_files().same_file("y.log", "y.eds"));
}

TEST_F(HostFilesTest, SearchFindsOrdinaryFilesSortedWithTheExtensionInEitherCase) {
  put("b.eds", "b");
  put("A.EDS", "A");
  put("c.Eds", "c");
  put("note.txt", "t");
  put("x.eds.bak", "x");
  put(".hidden.eds", "h");
  fs::create_directory("sub.eds");
  fs::create_symlink("b.eds", "link.eds");
  fs::create_symlink("nowhere", "dangling.eds");
  ASSERT_EQ(mkfifo("pipe.eds", 0600), 0);
  EXPECT_EQ(search("*.eds"), (std::vector<std::string>{"A.EDS", "b.eds", "c.Eds", "link.eds"}));
  EXPECT_EQ(search("*.txt"), std::vector<std::string>{"note.txt"});
}

// A search puts at once in order only the names a menu shows, the rest as
// it steps into them: every name comes, in byte order, however many.
TEST_F(HostFilesTest, SearchOfManyNamesStepsThroughThemAllInOrder) {
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) names.push_back("f" + std::to_string((i * 37) % 60) + ".eds");
  for (const std::string& n : names) put(n, "x");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(search("*.eds"), names);
}

TEST_F(HostFilesTest, EmptyDirectoryFindsNothing) {
  FindRecord rec;
  EXPECT_NE(host_dirs().findfirst("*.eds", 0, rec), 0);
  EXPECT_NE(host_dirs().findnext(rec), 0);
}

// Japanese names show in Shift-JIS and open; names that do not convert are
// checked under their own bytes; each log gets the host name matching its
// data file.
TEST_F(HostFilesTest, NamesOpenAndGetTheirLogsInBothForms) {
  const std::string drill_sjis = "\x83\x68\x83\x8a\x83\x8b\x82\x50.eds";
  struct Entry {
    std::string host;
    std::string system;
    std::string host_log;
  };
  const std::vector<Entry> entries = {
      {"ドリル１.eds", drill_sjis, "ドリル１.log"},
      {"\xff\xfe.eds", "\xff\xfe.eds", "\xff\xfe.log"},
      {"\x83\x68.eds", "\x83\x68.eds", "\x83\x68.log"},  // Shift-JIS bytes on the host
      {"ド.eds", "ド.eds", "ド.log"},                    // its Shift-JIS form would meet the name above
      {"space and ' quote.eds", "space and ' quote.eds", "space and ' quote.log"},
  };
  for (const auto& e : entries) put(e.host, "content of " + e.host);
  std::vector<std::string> expected;
  for (const auto& e : entries) expected.push_back(e.system);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(search("*.eds"), expected);

  std::set<std::string> host_names;
  for (const auto& e : entries) {
    EXPECT_EQ(read_all(e.system), "content of " + e.host) << e.host;
    std::string log = std::string(name_stem(e.system)) + ".log";
    EXPECT_TRUE(write_file(log, "log of " + e.host)) << e.host;
    EXPECT_EQ(host_content(e.host_log), "log of " + e.host) << e.host;
    host_names.insert(e.host);
    host_names.insert(e.host_log);
  }
  EXPECT_EQ(directory(), host_names);  // nothing written under a stray name
}

// Rooted at a directory, the files and the search are those of that
// directory, named as they are there, while the current directory (which
// holds files of the same names) stays where it is and is never read.
TEST_F(HostFilesTest, RootedAtADirectoryItsFilesAreReachedByTheirOwnNames) {
  fs::create_directory("sub");
  put("a.eds", "outside");
  put("c.eds", "outside");
  put("sub/a.eds", "inside");
  put("sub/b.eds", "b");
  OpenDirectory sub("sub", OpenDirectory::Use::Listing);
  ASSERT_GE(sub.fd(), 0);
  HostFiles files;
  files.set_root(sub.fd());
  FindRecord rec;
  std::vector<std::string> found;
  for (int r = files.findfirst("*.eds", 0, rec); r == 0; r = files.findnext(rec)) found.push_back(rec.name);
  EXPECT_EQ(found, (std::vector<std::string>{"a.eds", "b.eds"}));
  auto in = files.open_read("a.eds");
  ASSERT_NE(in, nullptr);
  std::array<char, 16> buf{};
  EXPECT_EQ(std::string(buf.data(), static_cast<std::size_t>(in->read(buf))), "inside");
  EXPECT_EQ(files.open_read("c.eds"), nullptr);
  auto out = files.create("a.log");
  ASSERT_TRUE(out && out->write("log") && out->close());
  EXPECT_EQ(host_content("sub/a.log"), "log");
  EXPECT_FALSE(fs::exists("a.log"));
  EXPECT_EQ(fs::current_path(), dir_);
  // A second search starts from the beginning of the directory again.
  EXPECT_EQ(files.findfirst("b.*", 0, rec), 0);
  EXPECT_EQ(rec.name, "b.eds");
}

// A directory that cannot be held open gives the reason that changing into
// it would give, for its files and for a listing.
TEST_F(HostFilesTest, DirectoryThatCannotBeOpenedSaysWhy) {
  put("plain", "p");
  fs::create_directory("locked");
  struct Case {
    std::string path;
    OpenDirectory::Use use;
    int error;
  };
  std::vector<Case> cases = {
      {"missing", OpenDirectory::Use::Files, ENOENT},
      {"missing", OpenDirectory::Use::Listing, ENOENT},
      {"plain", OpenDirectory::Use::Files, ENOTDIR},
      {"plain", OpenDirectory::Use::Listing, ENOTDIR},
      {"", OpenDirectory::Use::Files, ENOENT},
  };
  if (geteuid() != 0) {  // permissions do not bind the superuser
    // Readable but not searchable: its names can be read, its files not
    // reached. Searchable but not readable: its files can be reached.
    fs::permissions("locked", fs::perms::owner_read);
    cases.push_back({"locked", OpenDirectory::Use::Files, EACCES});
    cases.push_back({"locked", OpenDirectory::Use::Listing, EACCES});
    fs::create_directory("hidden");
    fs::permissions("hidden", fs::perms::owner_exec);
    cases.push_back({"hidden", OpenDirectory::Use::Files, 0});
    cases.push_back({"hidden", OpenDirectory::Use::Listing, EACCES});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.use == OpenDirectory::Use::Files ? " files" : " listing"));
    OpenDirectory d(c.path, c.use);
    EXPECT_EQ(d.error(), c.error);
    EXPECT_EQ(d.fd() >= 0, c.error == 0);
  }
  fs::permissions("locked", fs::perms::owner_all);
  if (fs::exists("hidden")) fs::permissions("hidden", fs::perms::owner_all);
}

}  // namespace
}  // namespace platform
