// SPDX-License-Identifier: MIT
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sjis.h"

namespace platform {
namespace {

// "ドリル１" in Shift-JIS and in UTF-8.
const std::string kDrillSjis = "\x83\x68\x83\x8a\x83\x8b\x82\x50";
const std::string kDrillUtf8 = "ドリル１";

TEST(Utf8, DecodesWellFormedSequencesOnly) {
  struct Case {
    std::string bytes;
    std::size_t length;  // 0: no sequence
    char32_t cp;
  };
  const std::vector<Case> cases = {
      {"A", 1, U'A'},
      {std::string(1, '\0'), 1, 0},
      {"\xc2\x85", 2, 0x85},
      {"\xe3\x83\x89", 3, 0x30c9},
      {"\xef\xbf\xbf", 3, 0xffff},
      {"\xf0\x9f\x98\x80", 4, 0x1f600},
      {"\xf4\x8f\xbf\xbf", 4, 0x10ffff},
      {"\xe3\x83\x89rest", 3, 0x30c9},  // only the first character is taken
      {"\x80", 0, 0},                   // a continuation byte alone
      {"\xc0\xaf", 0, 0},               // overlong forms
      {"\xe0\x80\xaf", 0, 0},
      {"\xf0\x80\x80\xaf", 0, 0},
      {"\xed\xa0\x80", 0, 0},      // a surrogate
      {"\xf4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xf5\x80\x80\x80", 0, 0},
      {"\xe3\x83", 0, 0},   // cut off by the end
      {"\xe3\x83x", 0, 0},  // broken off
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    char32_t cp = 0;
    EXPECT_EQ(utf8_decode(c.bytes, cp), c.length) << testing::PrintToString(c.bytes);
    if (c.length) {
      EXPECT_EQ(std::uint32_t{cp}, std::uint32_t{c.cp}) << testing::PrintToString(c.bytes);
      EXPECT_EQ(utf8_length(static_cast<unsigned char>(c.bytes[0])), c.length);
    }
  }
}

TEST(Utf8, EveryCodePointWrittenReadsBack) {
  for (char32_t cp : {0x00u, 0x7fu, 0x80u, 0x7ffu, 0x800u, 0xd7ffu, 0xe000u, 0xfffdu, 0x10000u, 0x10ffffu}) {
    std::string s;
    utf8_append(s, cp);
    char32_t back = 0xffffffff;
    EXPECT_EQ(utf8_decode(s, back), s.size()) << std::uint32_t{cp};
    EXPECT_EQ(std::uint32_t{back}, std::uint32_t{cp});
    EXPECT_EQ(utf8_length(static_cast<unsigned char>(s[0])), s.size());
  }
}

TEST(Charset, Utf8IsKnownByEverySpelling) {
  for (const char* name : {"UTF-8", "utf-8", "UTF8", "utf8"}) EXPECT_TRUE(is_utf8_charset(name)) << name;
  for (const char* name : {"", "UTF-16", "EUC-JP", "ANSI_X3.4-1968", "UTF-8x"})
    EXPECT_FALSE(is_utf8_charset(name)) << name;
}

TEST(Converter, WholeTextsConvertExactlyOrNotAtAll) {
  Converter c;
  EXPECT_EQ(c.cp932_to_utf8(kDrillSjis), kDrillUtf8);
  EXPECT_EQ(c.utf8_to_cp932(kDrillUtf8), kDrillSjis);
  EXPECT_EQ(c.cp932_to_utf8("\xc3\xde\xb0\xc0"), "ﾃﾞｰﾀ");  // half-width katakana
  EXPECT_EQ(c.utf8_to_cp932("～"), "\x81\x60");
  EXPECT_EQ(c.cp932_to_utf8(""), "");

  EXPECT_EQ(c.cp932_to_utf8(kDrillSjis + "\x83"), std::nullopt);  // cut inside its last character
  EXPECT_EQ(c.cp932_to_utf8("a\xa0z"), std::nullopt);             // a byte that is no character
  EXPECT_EQ(c.utf8_to_cp932("😀.eds"), std::nullopt);              // no Shift-JIS form
  EXPECT_EQ(c.utf8_to_cp932("\xff\xfe.eds"), std::nullopt);       // not UTF-8
  EXPECT_EQ(c.utf8_to_cp932("\xe3\x83"), std::nullopt);           // cut inside a character
  // A failed conversion leaves nothing behind for the next one.
  EXPECT_EQ(c.cp932_to_utf8(kDrillSjis), kDrillUtf8);
}

// ASCII is the same bytes in both character sets: taken through the
// conversion (beside a kanji, so that nothing is passed by), every ASCII
// byte comes out as itself.
TEST(Converter, AsciiIsTheSameInBoth) {
  Converter c;
  for (int b = 1; b < 0x80; ++b) {
    const std::string ascii(1, static_cast<char>(b));
    EXPECT_EQ(c.cp932_to_utf8(ascii + "\x95\x5c"), ascii + "表") << b;
    EXPECT_EQ(c.utf8_to_cp932(ascii + "表"), ascii + "\x95\x5c") << b;
    EXPECT_EQ(c.cp932_to_utf8(ascii), ascii) << b;
  }
}

TEST(Converter, OneCharacterAtATime) {
  Converter c;
  struct Case {
    std::string sjis;
    std::optional<char32_t> cp;
  };
  const std::vector<Case> cases = {
      {"A", U'A'},
      {"\\", U'\\'},
      {"\xb1", 0xff71},      // half-width katakana
      {"\x82\xa0", 0x3042},  // hiragana
      {"\x81\x60", 0xff5e},
      {"\x83", std::nullopt},              // a lead byte alone
      {"\x82\xa0\x82\xa0", std::nullopt},  // two characters
      {"AB", std::nullopt},
      {"\x85\x40", std::nullopt},  // a pair with no character
      {"", std::nullopt},
  };
  // As numbers, which the test output can print.
  auto number = [](std::optional<char32_t> cp) -> std::optional<std::uint32_t> {
    if (!cp) return std::nullopt;
    return std::uint32_t{*cp};
  };
  for (const auto& k : cases)
    EXPECT_EQ(number(c.cp932_char(k.sjis)), number(k.cp)) << testing::PrintToString(k.sjis);
}

// The byte classes at their bounds, and the conversion table behind them:
// every byte the classes make a character converts as one, a single byte by
// itself and a trail byte after a lead byte whose row is full; no other does.
TEST(Converter, ByteClassesAgreeWithTheTable) {
  struct Case {
    int byte;
    bool lead, trail, single;
  };
  const std::vector<Case> bounds = {
      {0x00, false, false, true}, {0x3f, false, false, true},  {0x40, false, true, true},
      {0x7e, false, true, true},  {0x7f, false, false, true},  {0x80, false, true, false},
      {0x81, true, true, false},  {0x9f, true, true, false},   {0xa0, false, true, false},
      {0xa1, false, true, true},  {0xdf, false, true, true},   {0xe0, true, true, false},
      {0xfc, true, true, false},  {0xfd, false, false, false}, {0xff, false, false, false},
  };
  for (const auto& k : bounds) {
    const auto b = static_cast<unsigned char>(k.byte);
    EXPECT_EQ(is_sjis_lead(b), k.lead) << k.byte;
    EXPECT_EQ(is_sjis_trail(b), k.trail) << k.byte;
    EXPECT_EQ(is_sjis_single(b), k.single) << k.byte;
  }
  Converter c;
  for (int b = 0; b < 0x100; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    EXPECT_EQ(c.cp932_char(std::string(1, static_cast<char>(b))).has_value(), is_sjis_single(byte)) << b;
    EXPECT_EQ(c.cp932_char(std::string{'\x93', static_cast<char>(b)}).has_value(), is_sjis_trail(byte)) << b;
  }
}

TEST(Converter, TheOutputCharacterSet) {
  EXPECT_EQ(Converter("UTF-8").utf8_to_output(kDrillUtf8), kDrillUtf8);
  EXPECT_EQ(Converter("EUC-JP").utf8_to_output("表"), "\xc9\xbd");
  EXPECT_EQ(Converter("ISO-8859-1").utf8_to_output("表"), std::nullopt);
  EXPECT_EQ(Converter("NO-SUCH-CHARSET").utf8_to_output("a"), std::nullopt);
}

#ifndef _WIN32
// A character set with shift states, which iconv keeps from one call to the
// next: each text ends back in the initial state, and one that fails half
// way leaves none of its state to the next.
TEST(Converter, NoShiftStateIsCarriedOver) {
  Converter jis("ISO-2022-JP");
  if (!jis.utf8_to_output("A")) GTEST_SKIP() << "this host converts to no ISO-2022-JP";
  EXPECT_EQ(jis.utf8_to_output("あ"), "\x1b$B$\"\x1b(B");
  EXPECT_EQ(jis.utf8_to_output("あ😀"), std::nullopt);
  EXPECT_EQ(jis.utf8_to_output("A"), "A");
}
#endif

// Threads that start, convert with their own converters and end, round after
// round, as eck-lint's workers do: each gets converters of its own, and
// nothing of them is left for a thread's end to destroy, which the Windows
// toolchain's runtime could do after freeing the thread's storage.
TEST(Converter, EachThreadHasItsOwnThroughManyThreadsStartedAndEnded) {
  for (int round = 0; round < 100; ++round) {
    std::vector<std::thread> threads;
    std::vector<int> good(8, 0);
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([t, &good] {
        Converter& utf8 = thread_converter();
        for (int i = 0; i < 50; ++i) {
          if (utf8.cp932_to_utf8(kDrillSjis) == kDrillUtf8 && &thread_converter() == &utf8 &&
              &thread_converter("EUC-JP") != &utf8)
            ++good[static_cast<std::size_t>(t)];
        }
      });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(good[static_cast<std::size_t>(t)], 50) << "round " << round << ", thread " << t;
  }
}

}  // namespace
}  // namespace platform
