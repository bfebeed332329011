#include "platform/testing/memfs.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace platform {
namespace {

std::string read_all(InputFile& file) {
  std::string all;
  std::array<char, 5> buf;
  for (std::ptrdiff_t n; (n = file.read(buf)) > 0;) all.append(buf.data(), static_cast<std::size_t>(n));
  return all;
}

TEST(MemoryFileSystem, SearchesLikeTheHost) {
  MemoryFileSystem fs;
  for (const char* name : {"b.eds", "A.EDS", "\x83\x68.eds", "c.Eds", "note.txt", ".hidden.eds", "x.eds.bak"})
    fs.files[name] = "x";
  std::vector<std::string> found;
  FindRecord rec;
  for (int r = fs.findfirst("*.eds", 0, rec); r == 0; r = fs.findnext(rec)) found.push_back(rec.name);
  EXPECT_EQ(found, (std::vector<std::string>{"A.EDS", "b.eds", "c.Eds", "\x83\x68.eds"}));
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

  fs.read_only = true;
  EXPECT_EQ(fs.create("other.log"), nullptr);
}

}  // namespace
}  // namespace platform
