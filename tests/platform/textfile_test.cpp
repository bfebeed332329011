// SPDX-License-Identifier: MIT
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/testing/line_rule.h"
#include "platform/testing/memfs.h"

namespace platform {
namespace {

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
      MemoryFileSystem files;
      files.read_size = chunk;
      files.files["d.eds"] = c.content;
      ScopedServices scope({.files = &files});
      TextInput in;
      ASSERT_TRUE(in.open("d.eds"));
      EXPECT_EQ(all_lines(in), c.lines) << c.what << " (reads of " << chunk << " bytes)";
    }
  }
}

// How a file is read line by line: every line taken with read_line, every
// line passed over with skip_line, or the two in turn.
enum class Reads { Taken, Skipped, InTurn };

// Reads the whole content as the reader does and as the byte rule does, with
// reads of the file at most read_size bytes long (0: as long as the reader
// asks), and compares them line by line: the same report, the same bytes
// stored, the length up to the first zero byte.
//
// From memory (kFromMemory as read_size) the file is read whole and its
// bytes are read from there, as the check's passes read them; a line taken
// is taken with take_line.
constexpr std::size_t kFromMemory = SIZE_MAX;

void expect_as_the_rule(const std::string& content, std::size_t read_size, std::size_t size, Reads reads,
                        const std::string& what) {
  const bool memory = read_size == kFromMemory;
  SCOPED_TRACE(what + (memory ? ", from memory" : ", reads of " + std::to_string(read_size) + " bytes") +
               ", buffer of " + std::to_string(size));
  MemoryFileSystem files;
  files.read_size = memory ? 0 : read_size;
  files.files["d.eds"] = content;
  ScopedServices scope({.files = &files});
  // The bytes are held as a checker holds them from file to file: the
  // storage held another file first, one with a zero byte and the end mark
  // at its start, where it must not still see them.
  files.files["before.eds"] = std::string("\0\x1a", 2) + bytes(300);
  TextInput in;
  FileBytes whole;
  if (memory) {
    ASSERT_EQ(whole.load("before.eds"), FileBytes::Load::Read);
    ASSERT_EQ(whole.load("d.eds"), FileBytes::Load::Read);
    in.open_bytes(whole);
  } else {
    ASSERT_TRUE(in.open("d.eds"));
  }
  LineRule rule(content);
  std::vector<char> buf(size, 'x');
  std::string want;
  for (int line = 1;; ++line) {
    const bool more = rule.read(size, want);
    const bool skip = reads == Reads::Skipped || (reads == Reads::InTurn && line % 2 == 0);
    if (skip) {
      ASSERT_EQ(in.skip_line(buf), more) << "line " << line;
      if (!more) {
        EXPECT_EQ(buf[0], 0) << "the empty text at the end";
      }
    } else if (memory) {
      ASSERT_EQ(in.take_line(buf), want.substr(0, want.find('\0'))) << "line " << line;
    } else {
      std::size_t length = 99;
      ASSERT_EQ(in.read_line(buf, length), more) << "line " << line;
      ASSERT_EQ(std::string(buf.data(), want.size()), want) << "line " << line;
      EXPECT_EQ(buf[want.size()], 0) << "line " << line;
      EXPECT_EQ(length, std::min(want.size(), want.find('\0'))) << "line " << line;
    }
    if (!more) break;
    ASSERT_LT(line, 100000);
  }
}

// The edges of the line rule, each read in pieces cut at every place that
// matters: before, at and after the 239th byte, and across the reader's own
// first read of 4096 bytes.
TEST(TextInputLines, TakeAndSkipLinesAsTheByteRuleDoes) {
  const std::string pad(4096 - 100, 'p');  // so that the next 100 bytes cross the first read
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a line of exactly 239 bytes", bytes(239) + "\nnext\n"},
      {"a line of 240 bytes", bytes(240) + "\nnext\n"},
      {"a line of 239 bytes with CR LF", bytes(239) + "\r\nnext\r\n"},
      {"a line of 238 bytes with CR LF", bytes(238) + "\r\nnext\r\n"},
      {"a carriage return before the limit", bytes(100) + "\r" + bytes(139) + "\nz\n"},
      {"carriage returns on both sides of the limit", bytes(200) + "\r\r" + bytes(39) + "\r\r\n"},
      {"a carriage return at the limit", bytes(239) + "\r" + bytes(5) + "\n"},
      {"0x1A in the middle of a line", "first\nsec" + kEnd + "ond\nthird\n"},
      {"0x1A after a carriage return", "a\r\x1a\n\nb"},
      {"the last line without its line feed", "one\r\ntwo"},
      {"the last line of 239 bytes without its line feed", "one\n" + bytes(239)},
      {"a zero byte in a line", std::string("ab\0cd\r\n\0\nx", 10)},
      {"a zero byte after a carriage return", std::string("a\r\0b\n", 5)},
      {"lines of 1000 bytes", bytes(1000, 'L') + "\n" + bytes(1000, 'M') + "\r\n"},
      {"carriage returns alone", "\r\r\r"},
      {"line feeds alone", "\n\n\r\n"},
      {"a line across the first read", pad + bytes(60) + "\r\n" + bytes(300) + "\n"},
      {"a carriage return at the end of the first read", pad + bytes(99) + "\r\nafter\n"},
      {"a line feed at the end of the first read", pad + bytes(99) + "\nafter\n"},
  };
  for (const auto& [what, content] : cases) {
    for (std::size_t read_size :
         std::initializer_list<std::size_t>{kFromMemory, 0, 1, 2, 7, 238, 239, 240, 241, 4095, 4097}) {
      for (Reads reads : {Reads::Taken, Reads::Skipped, Reads::InTurn}) {
        expect_as_the_rule(content, read_size, 240, reads, what);
      }
    }
    for (std::size_t size : {2, 4, 17}) {
      expect_as_the_rule(content, 0, size, Reads::InTurn, what);
      expect_as_the_rule(content, kFromMemory, size, Reads::InTurn, what);
    }
  }
}

// Files made of lines of every length from none to beyond two buffers, with
// carriage returns and zero bytes here and there, read in pieces of many
// sizes: wherever a read of the file ends inside a line.
TEST(TextInputLines, GeneratedFilesReadAsTheByteRuleDoes) {
  std::mt19937 random(13);
  for (int file = 0; file < 40; ++file) {
    std::string content;
    while (content.size() < 20000) {
      const std::size_t length = random() % 500;
      for (std::size_t i = 0; i < length; ++i) {
        const unsigned roll = random() % 100;
        content += roll == 0 ? '\0' : roll < 3 ? '\r' : static_cast<char>('a' + roll % 26);
      }
      content += random() % 2 ? "\r\n" : "\n";
    }
    if (file % 3 == 0) content.resize(content.size() - 1 - random() % 50);  // no line feed at the end
    if (file % 5 == 0) content[random() % content.size()] = '\x1a';
    const std::size_t read_size = file % 4 == 0 ? 0 : 1 + random() % 700;
    expect_as_the_rule(content, read_size, 240, static_cast<Reads>(file % 3), "file " + std::to_string(file));
    expect_as_the_rule(content, kFromMemory, 240, static_cast<Reads>(file % 3),
                       "file " + std::to_string(file));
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

// Files whose size the file system does not tell, or whose reads fail
// after some bytes: the whole file is read in pieces all the same.
class UntoldSizes : public FileSystem {
 public:
  explicit UntoldSizes(MemoryFileSystem& fs) : fs_(fs) {}
  std::ptrdiff_t fail_after = -1;  // bytes handed out before a read fails; -1: none fails
  std::unique_ptr<InputFile> open_read(std::string_view name) override {
    struct Input : InputFile {
      std::unique_ptr<InputFile> in;
      std::ptrdiff_t fail_after;
      std::ptrdiff_t read(std::span<char> buf) override {
        if (fail_after == 0) return -1;
        if (fail_after > 0) buf = buf.first(std::min(buf.size(), static_cast<std::size_t>(fail_after)));
        const std::ptrdiff_t got = in->read(buf);
        if (fail_after > 0 && got > 0) fail_after -= got;
        return got;
      }
    };
    auto in = fs_.open_read(name);
    if (!in) return nullptr;
    auto wrapped = std::make_unique<Input>();
    wrapped->in = std::move(in);
    wrapped->fail_after = fail_after;
    return wrapped;
  }
  std::unique_ptr<OutputFile> create(std::string_view) override { return nullptr; }

 private:
  MemoryFileSystem& fs_;
};

// A file of up to the bound is held in memory whole; one past it is not,
// and reads piece by piece as before. Either way it gives the same lines.
TEST(FileBytesLoad, WholeFileUpToTheBound) {
  const std::string line = bytes(99, 'b') + "\r\n";  // 101 bytes
  std::string at_bound;
  while (at_bound.size() + line.size() <= FileBytes::kBound) at_bound += line;
  at_bound += bytes(FileBytes::kBound - at_bound.size(), 'z');  // the last line without its line feed
  ASSERT_EQ(at_bound.size(), FileBytes::kBound);
  const std::string past_bound = at_bound + "z";
  MemoryFileSystem fs;
  fs.files["at.eds"] = at_bound;
  fs.files["past.eds"] = past_bound;
  fs.files["empty.eds"] = "";
  UntoldSizes untold(fs);
  for (FileSystem* files : {static_cast<FileSystem*>(&fs), static_cast<FileSystem*>(&untold)}) {
    SCOPED_TRACE(files == &fs ? "size known" : "size not known");
    ScopedServices scope({.files = files});
    FileBytes whole;
    ASSERT_EQ(whole.load("at.eds"), FileBytes::Load::Read);
    EXPECT_EQ(std::string(whole.bytes().data(), whole.bytes().size()), at_bound);
    TextInput from_memory, from_file;
    from_memory.open_bytes(whole.bytes());
    ASSERT_TRUE(from_file.open("at.eds"));
    const std::vector<std::string> lines = all_lines(from_file);
    EXPECT_EQ(lines.size(), FileBytes::kBound / line.size() + 1);
    EXPECT_EQ(all_lines(from_memory), lines);

    EXPECT_EQ(whole.load("past.eds"), FileBytes::Load::TooLarge);
    EXPECT_TRUE(whole.bytes().empty());
    EXPECT_EQ(whole.load("empty.eds"), FileBytes::Load::Read);
    EXPECT_TRUE(whole.bytes().empty());
    EXPECT_EQ(whole.load("missing.eds"), FileBytes::Load::Unopened);
  }
  // A read that fails leaves nothing held, wherever it fails.
  for (std::ptrdiff_t after : {0, 1000}) {
    untold.fail_after = after;
    ScopedServices scope({.files = &untold});
    FileBytes whole;
    EXPECT_EQ(whole.load("at.eds"), FileBytes::Load::Failed) << after;
    EXPECT_TRUE(whole.bytes().empty());
  }
}

// Lines taken from memory are views of the bytes, not copies, unless a
// carriage return inside them or a zero byte makes the text differ; words
// and numbers read from memory as from the file.
TEST(TextInputMemory, LinesAreViewsOfTheBytes) {
  const std::string content = std::string("plain\r\ncr\rinside\nze\0ro\n12 0x1f word\n", 36);
  TextInput in;
  in.open_bytes(content);
  std::array<char, 240> buf{};
  const std::string_view plain = in.take_line(buf);
  EXPECT_EQ(plain, "plain");
  EXPECT_EQ(plain.data(), content.data());
  EXPECT_EQ(buf[0], 0) << "the buffer is left as it was";
  const std::string_view cr = in.take_line(buf);
  EXPECT_EQ(cr, "crinside");
  EXPECT_EQ(cr.data(), buf.data());
  const std::string_view zero = in.take_line(buf);
  EXPECT_EQ(zero, "ze");
  EXPECT_EQ(zero.data(), buf.data());
  std::int32_t a = 0, b = 0;
  ASSERT_TRUE(in.read_int(a, 0));
  ASSERT_TRUE(in.read_int(b, 0));
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 31);
  EXPECT_EQ(in.read_word(buf), 4u);
  EXPECT_STREQ(buf.data(), "word");
  EXPECT_EQ(in.take_line(buf), "");
  EXPECT_FALSE(in.read_line(buf));
  EXPECT_TRUE(in.is_open());
  in.close();
  EXPECT_FALSE(in.is_open());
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
