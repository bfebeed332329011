#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/testing/memfs.h"

namespace platform {
namespace {

// Files whose reads hand out at most `chunk` bytes at a time, so that lines,
// carriage returns and the 0x1A mark fall across the edges of the reads.
class ChunkedFiles : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  std::size_t chunk = 1;

  std::unique_ptr<InputFile> open_read(std::string_view name) override {
    auto it = files.find(std::string(name));
    if (it == files.end()) return nullptr;
    return std::make_unique<Input>(it->second, chunk);
  }
  std::unique_ptr<OutputFile> create(std::string_view) override { return nullptr; }

 private:
  class Input : public InputFile {
   public:
    Input(const std::string& data, std::size_t chunk) : data_(data), chunk_(chunk) {}
    std::ptrdiff_t read(std::span<char> buf) override {
      std::size_t n = std::min({buf.size(), chunk_, data_.size() - pos_});
      std::memcpy(buf.data(), data_.data() + pos_, n);
      pos_ += n;
      return static_cast<std::ptrdiff_t>(n);
    }

   private:
    const std::string& data_;
    std::size_t chunk_;
    std::size_t pos_ = 0;
  };
};

// Reads every line with the 240-byte buffer until the end is reported, and
// checks that a read after the end keeps reporting it with the empty text.
std::vector<std::string> all_lines(TextInput& in) {
  std::vector<std::string> lines;
  std::array<char, 240> buf;
  while (in.read_line(buf)) {
    lines.emplace_back(buf.data());
    if (lines.size() > 100000) break;
  }
  EXPECT_STREQ(buf.data(), "");
  buf[0] = 'x';
  EXPECT_FALSE(in.read_line(buf));
  EXPECT_STREQ(buf.data(), "");
  return lines;
}

struct LineCase {
  const char* what;
  std::string content;
  std::vector<std::string> lines;
};

const std::string kEnd = "\x1a";  // the end-of-file mark

std::string bytes(std::size_t n, char c = 'x') { return std::string(n, c); }

const std::vector<LineCase>& line_cases() {
  static const std::vector<LineCase> cases = {
      {"line feeds", "a\nb\n", {"a", "b"}},
      {"carriage return and line feed", "a\r\nb\r\n", {"a", "b"}},
      {"last line without line feed", "a\nb", {"a", "b"}},
      {"empty lines count", "a\n\nb\n\n", {"a", "", "b", ""}},
      {"a line feed alone", "\n", {""}},
      {"empty file", "", {}},
      {"0x1A after the last line", "a\nb\n\x1a", {"a", "b"}},
      {"0x1A ends the file wherever it stands", "a\nb" + kEnd + "c\nd\n", {"a", "b"}},
      {"carriage returns dropped inside a line", "ab\rc\r\r\n\r\n", {"abc", ""}},
      {"239 bytes read as the bytes and an empty line", bytes(239) + "\nz\n", {bytes(239), "", "z"}},
      {"300 bytes read as 239 and 61", bytes(300) + "\n", {bytes(239), bytes(61)}},
      {"238 bytes with CR LF fit one line", bytes(238) + "\r\n", {bytes(238)}},
      {"239 bytes with CR LF read as the bytes and an empty line", bytes(239) + "\r\n", {bytes(239), ""}},
      {"a carriage return counts nothing towards the 239 bytes",
       bytes(238) + "\rx\n",
       {bytes(238) + "x", ""}},
      {"carriage returns after the last line feed begin no line", "a\n\r\r", {"a"}},
      {"239 bytes at the end without line feed", bytes(239), {bytes(239)}},
      {"478 bytes read as two full parts and an empty line", bytes(478) + "\n", {bytes(239), bytes(239), ""}},
      {"Shift-JIS bytes kept as they are",
       "\x83\x68\x83\x8a\r\n\x81\x60\n",
       {"\x83\x68\x83\x8a", "\x81\x60"}},
  };
  return cases;
}

TEST(TextInputLines, FollowTheLineRuleWhateverTheReadSizes) {
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{239}, std::size_t{1} << 20}) {
    for (const auto& c : line_cases()) {
      ChunkedFiles files;
      files.chunk = chunk;
      files.files["d.eds"] = c.content;
      ScopedServices scope({.files = &files});
      TextInput in;
      ASSERT_TRUE(in.open("d.eds"));
      EXPECT_EQ(all_lines(in), c.lines) << c.what << " (reads of " << chunk << " bytes)";
    }
  }
}

TEST(TextInputLines, SmallerBufferLimitsTheStoredBytes) {
  MemoryFileSystem fs;
  fs.files["d.eds"] = "abcdef\n";
  ScopedServices scope({.files = &fs});
  TextInput in;
  ASSERT_TRUE(in.open("d.eds"));
  std::array<char, 4> buf;
  std::vector<std::string> got;
  while (in.read_line(buf)) got.emplace_back(buf.data());
  EXPECT_EQ(got, (std::vector<std::string>{"abc", "def", ""}));
}

// Lines across the edges of the file system's own reads, with CR LF ends.
TEST(TextInputLines, LongFileReadsEveryLine) {
  std::string content;
  std::vector<std::string> expected;
  for (int i = 0; i < 30000; ++i) {
    std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), '.');
    content += line + "\r\n";
    expected.push_back(line);
  }
  MemoryFileSystem fs;
  fs.files["big.eds"] = content;
  ScopedServices scope({.files = &fs});
  TextInput in;
  ASSERT_TRUE(in.open("big.eds"));
  EXPECT_EQ(all_lines(in), expected);
}

// A file far larger than any buffer, produced as it is read: it streams.
TEST(TextInputLines, StreamsAFileLargerThanItsBuffer) {
  class Generated : public FileSystem {
   public:
    std::unique_ptr<InputFile> open_read(std::string_view) override {
      struct Input : InputFile {
        std::size_t left = 16u << 20;
        std::ptrdiff_t read(std::span<char> buf) override {
          std::size_t n = std::min(buf.size(), left);
          for (std::size_t i = 0; i < n; ++i) buf[i] = ((left - i) % 64 == 1) ? '\n' : 'q';
          left -= n;
          return static_cast<std::ptrdiff_t>(n);
        }
      };
      return std::make_unique<Input>();
    }
    std::unique_ptr<OutputFile> create(std::string_view) override { return nullptr; }
  } files;
  ScopedServices scope({.files = &files});
  TextInput in;
  ASSERT_TRUE(in.open("any"));
  std::array<char, 240> buf;
  std::size_t lines = 0;
  bool all_63 = true;
  while (in.read_line(buf)) {
    ++lines;
    all_63 = all_63 && std::strlen(buf.data()) == 63;
  }
  EXPECT_EQ(lines, (16u << 20) / 64);
  EXPECT_TRUE(all_63);
}

TEST(TextInputOpen, MissingFileOrNoFileSystem) {
  TextInput in;
  {
    ScopedServices none({});
    EXPECT_FALSE(in.open("d.eds"));
  }
  MemoryFileSystem fs;
  fs.files["a.eds"] = "first\nsecond\n";
  fs.files["b.eds"] = "other\n";
  fs.unreadable["b.eds"] = true;
  ScopedServices scope({.files = &fs});
  EXPECT_FALSE(in.open("missing.eds"));
  EXPECT_FALSE(in.is_open());
  EXPECT_FALSE(in.open("b.eds"));

  // Opening again starts at the first line, whatever was read before.
  ASSERT_TRUE(in.open("a.eds"));
  std::array<char, 240> buf;
  ASSERT_TRUE(in.read_line(buf));
  ASSERT_TRUE(in.open("a.eds"));
  ASSERT_TRUE(in.read_line(buf));
  EXPECT_STREQ(buf.data(), "first");
  in.close();
  EXPECT_FALSE(in.is_open());
  EXPECT_FALSE(in.read_line(buf));
}

class TextInputReads : public ::testing::Test {
 protected:
  TextInput& open(std::string content) {
    fs_.files["f"] = std::move(content);
    EXPECT_TRUE(in_.open("f"));
    return in_;
  }
  std::string word() {
    std::array<char, 240> buf;
    in_.read_word(buf);
    return buf.data();
  }
  MemoryFileSystem fs_;
  ScopedServices scope_{{.files = &fs_}};
  TextInput in_;
};

TEST_F(TextInputReads, IntegersAsFormattedInputReadsThem) {
  struct Case {
    std::string input;
    int base;
    bool ok;
    std::int32_t value;
    std::string rest;  // the word that follows
  };
  const std::vector<Case> cases = {
      {"012", 0, true, 10, ""},
      {"0x14", 0, true, 20, ""},
      {"0X1f rest", 0, true, 31, "rest"},
      {"12abc", 0, true, 12, "abc"},
      {"  \n\t\v\f\r 42", 0, true, 42, ""},
      {"-5 x", 0, true, -5, "x"},
      {"+7", 0, true, 7, ""},
      {"-012", 0, true, -10, ""},
      {"09", 0, true, 0, "9"},
      {"0xg", 0, true, 0, "g"},
      {"70000", 0, true, 70000, ""},
      {"4294967297", 0, true, 1, ""},
      {"2147483648", 10, true, INT32_MIN, ""},
      {"-2147483649", 10, true, INT32_MAX, ""},
      {"012", 10, true, 12, ""},
      {"0x14", 10, true, 0, "x14"},
      {"abc", 0, false, 77, "abc"},
      {"-", 0, false, 77, ""},
      {"", 0, false, 77, ""},
      {kEnd + "12", 0, false, 77, ""},
  };
  for (const auto& c : cases) {
    open(c.input);
    std::int32_t value = 77;
    EXPECT_EQ(in_.read_int(value, c.base), c.ok) << "'" << c.input << "' base " << c.base;
    EXPECT_EQ(value, c.value) << "'" << c.input << "' base " << c.base;
    EXPECT_EQ(word(), c.rest) << "'" << c.input << "' base " << c.base;
  }
}

TEST_F(TextInputReads, WordsSkipWhiteSpaceAcrossLines) {
  open("  title\t12\r\n\r\n next" + kEnd + "after");
  EXPECT_EQ(word(), "title");
  std::int32_t n = 0;
  EXPECT_TRUE(in_.read_int(n, 0));
  EXPECT_EQ(n, 12);
  EXPECT_EQ(word(), "next");
  std::array<char, 240> buf;
  buf[0] = 'x';
  EXPECT_EQ(in_.read_word(buf), 0u);
  EXPECT_STREQ(buf.data(), "");
}

TEST_F(TextInputReads, LongWordIsCutInTheBufferAndPassedOverWhole) {
  open(std::string(300, 'w') + " tail");
  std::array<char, 240> buf;
  EXPECT_EQ(in_.read_word(buf), 300u);
  EXPECT_EQ(std::string(buf.data()), std::string(239, 'w'));
  EXPECT_EQ(word(), "tail");

  open("abcdefghijklmnopq vi");
  std::array<char, 14> name;
  EXPECT_EQ(in_.read_word(name), 17u);
  EXPECT_STREQ(name.data(), "abcdefghijklm");
}

// The settings file as an editor leaves it with CR LF ends: the name comes
// without a stray carriage return.
TEST_F(TextInputReads, SettingsWithCarriageReturns) {
  open("1\r\n2\r\nvi\r\n");
  std::int32_t a = 0, b = 0;
  EXPECT_TRUE(in_.read_int(a, 10));
  EXPECT_TRUE(in_.read_int(b, 10));
  std::array<char, 14> name;
  EXPECT_EQ(in_.read_word(name), 2u);
  EXPECT_STREQ(name.data(), "vi");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

// Line reads and word reads share one position.
TEST_F(TextInputReads, LineThenWord) {
  open("comment line\ntitle 5\n");
  std::array<char, 240> buf;
  ASSERT_TRUE(in_.read_line(buf));
  EXPECT_EQ(word(), "title");
  std::int32_t n = 0;
  EXPECT_TRUE(in_.read_int(n, 0));
  EXPECT_EQ(n, 5);
  ASSERT_TRUE(in_.read_line(buf));  // the rest of line 2: empty
  EXPECT_STREQ(buf.data(), "");
  EXPECT_FALSE(in_.read_line(buf));
}

}  // namespace
}  // namespace platform
