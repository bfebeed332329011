// SPDX-License-Identifier: MIT
#include "platform/testing/memfs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace platform {
namespace {

// The buffer is shorter than the ten-byte file read below, so that text has to be joined from
// several reads. The loop stops at zero and at a negative count alike, so a failed read looks like
// the end of the file.
std::string read_all(InputFile& file) {
  std::string all;
  std::array<char, 5> buf;
  for (std::ptrdiff_t n; (n = file.read(buf)) > 0;) all.append(buf.data(), static_cast<std::size_t>(n));
  return all;
}

TEST(MemoryFileSystem, SearchesLikeTheHost) {
  MemoryFileSystem fs;
  // Besides the names that match, there is one of another type, one with text after ".eds", and
  // one that fits the pattern but begins with a full stop and is expected to stay unlisted.
  for (const char* name : {"b.eds", "A.EDS", "\x83\x68.eds", "c.Eds", "note.txt", ".hidden.eds", "x.eds.bak"})
    fs.files[name] = "x";
  std::vector<std::string> found;
  FindRecord rec;
  for (int r = fs.findfirst("*.eds", 0, rec); r == 0; r = fs.findnext(rec)) found.push_back(rec.name);
  // The order is ascending by unsigned byte: the name beginning with 0x83 comes after the ASCII
  // letters, where a signed comparison would put it first.
  EXPECT_EQ(found, (std::vector<std::string>{"A.EDS", "b.eds", "c.Eds", "\x83\x68.eds"}));
  // A search that has ended stays ended; asking again does not start it over.
  EXPECT_NE(fs.findnext(rec), 0);
  EXPECT_NE(fs.findfirst("*.sys", 0, rec), 0);
}

TEST(MemoryFileSystem, FilesOpenCreateAndFail) {
  MemoryFileSystem fs;
  fs.files["d.eds"] = "0123456789";
  fs.files["locked.eds"] = "secret";
  fs.unreadable["locked.eds"] = true;
  EXPECT_EQ(fs.open_read("missing.eds"), nullptr);
  EXPECT_EQ(fs.open_read("locked.eds"), nullptr);

  auto in = fs.open_read("d.eds");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(read_all(*in), "0123456789");

  // The old text is longer than the new, so any tail left by an overwrite without truncation would
  // show.
  fs.files["d.log"] = "a much longer earlier log";
  auto out = fs.create("d.log");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(out->write("new"));
  EXPECT_TRUE(out->close());
  EXPECT_EQ(fs.files["d.log"], "new");

  // A file emptied or removed while open reads as ended.
  auto open = fs.open_read("d.eds");
  fs.files.erase("d.eds");
  std::array<char, 4> buf;
  EXPECT_EQ(open->read(buf), 0);

  // The name is new, so creating it fails at once. An existing file can still be written in this
  // state, as the closed directory test shows.
  fs.read_only = true;
  EXPECT_EQ(fs.create("other.log"), nullptr);
}

// The checks run in order and stop at the first failure, so a null file is never used. The result
// of close counts too, because a refusal may come only there.
bool write_file(MemoryFileSystem& fs, std::string_view name, std::string_view bytes) {
  auto out = fs.create(name);
  return out && out->write(bytes) && out->close();
}

// Links as the host has them: a hard link is the same file under a second
// name until one name is written, a symbolic link reads and lists as what
// it leads to and is never written through.
TEST(MemoryFileSystem, HardAndSymbolicLinks) {
  MemoryFileSystem fs;
  fs.files["x.eds"] = "data";
  fs.hard_link("x.eds", "x.log");
  fs.files["other.eds"] = "other";
  fs.symlinks["link.eds"] = "other.eds";
  fs.symlinks["dangling.eds"] = "nowhere";
  fs.symlinks["loop.eds"] = "loop.eds";
  EXPECT_EQ(fs.files["x.log"], "data");
  EXPECT_TRUE(fs.same_file("x.log", "x.eds"));
  EXPECT_TRUE(fs.same_file("link.eds", "other.eds"));
  EXPECT_FALSE(fs.same_file("x.eds", "other.eds"));
  // Neither name leads to a file, so they are not the same file even though the link names the
  // other.
  EXPECT_FALSE(fs.same_file("dangling.eds", "nowhere"));
  auto in = fs.open_read("link.eds");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(read_all(*in), "other");
  EXPECT_EQ(fs.open_read("dangling.eds"), nullptr);
  EXPECT_EQ(fs.open_read("loop.eds"), nullptr);

  std::vector<std::string> found;
  FindRecord rec;
  for (int r = fs.findfirst("*.eds", 0, rec); r == 0; r = fs.findnext(rec)) found.push_back(rec.name);
  // The two links that lead to no file fit the pattern but are not listed; the working one appears
  // under its own name.
  EXPECT_EQ(found, (std::vector<std::string>{"link.eds", "other.eds", "x.eds"}));

  // Writing one of two hard-linked names gives that name a file of its own, so the data under the
  // other name survives.
  ASSERT_TRUE(write_file(fs, "x.log", "log"));
  EXPECT_EQ(fs.files["x.eds"], "data");
  EXPECT_FALSE(fs.same_file("x.log", "x.eds"));

  // Creating over a symbolic link succeeds at first; the refusal and its reason come at close, and
  // the target keeps its bytes.
  auto out = fs.create("link.eds");
  ASSERT_NE(out, nullptr);
  out->write("log");
  EXPECT_FALSE(out->close());
  EXPECT_EQ(out->reason(), "link.eds: the name is a symbolic link");
  EXPECT_EQ(fs.files["other.eds"], "other");
}

// A directory that takes no new file: only an old file with no other link
// is written, in place.
TEST(MemoryFileSystem, ClosedDirectoryWritesOnlyAnUnlinkedOldFile) {
  MemoryFileSystem fs;
  fs.files["a.log"] = "old";
  fs.files["b.eds"] = "data";
  fs.hard_link("b.eds", "b.log");
  fs.read_only = true;
  EXPECT_TRUE(write_file(fs, "a.log", "new"));
  EXPECT_EQ(fs.files["a.log"], "new");
  // Writing in place would change b.eds as well, and a closed directory has no room for a separate
  // file, so the write is refused.
  EXPECT_FALSE(write_file(fs, "b.log", "new"));
  EXPECT_EQ(fs.files["b.eds"], "data");
  EXPECT_FALSE(write_file(fs, "c.log", "new"));
  EXPECT_FALSE(fs.files.contains("c.log"));
}

}  // namespace
}  // namespace platform
