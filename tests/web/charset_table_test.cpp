// SPDX-License-Identifier: MIT
// The page's conversions by table, against the C library's iconv itself:
// every byte, every pair of bytes and every character of the Basic
// Multilingual Plane convert alike, or fail alike.
#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

#include "platform/charset.h"

namespace {

std::optional<std::string> by_iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  const bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1) && src_left == 0;
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

TEST(CharsetTable, EveryByteAndPairDecodesAsIconvDecodesIt) {
  platform::Converter table;
  int differ = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = -1; b < 256; ++b) {
      std::string in(1, static_cast<char>(a));
      if (b >= 0) in += static_cast<char>(b);
      if (table.cp932_to_utf8(in) != by_iconv("UTF-8", "CP932", in)) {
        if (++differ <= 5) ADD_FAILURE() << "bytes " << std::hex << a << " " << b;
      }
    }
  }
  EXPECT_EQ(differ, 0);
}

TEST(CharsetTable, EveryCharacterEncodesAsIconvEncodesIt) {
  platform::Converter table;
  int differ = 0;
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xd800 && cp <= 0xdfff) continue;
    std::string in;
    platform::utf8_append(in, cp);
    if (table.utf8_to_cp932(in) != by_iconv("CP932", "UTF-8", in)) {
      if (++differ <= 5) ADD_FAILURE() << "code point " << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_EQ(differ, 0);
  // Outside the plane, and bytes that are no UTF-8, nothing converts.
  EXPECT_EQ(table.utf8_to_cp932("a\xF0\x9F\x98\x80"), std::nullopt);
  EXPECT_EQ(table.utf8_to_cp932("a\xE3\x81"), std::nullopt);
}

TEST(CharsetTable, TextsConvertWholeOrNotAtAll) {
  platform::Converter table;
  const std::string sjis = "\x83\x65\x83\x58\x83\x67 ok";  // katakana "test", then ASCII
  EXPECT_EQ(table.cp932_to_utf8(sjis), by_iconv("UTF-8", "CP932", sjis));
  EXPECT_EQ(table.cp932_to_utf8(sjis.substr(0, 3)), std::nullopt);  // ends inside a character
  EXPECT_EQ(table.utf8_to_cp932(*table.cp932_to_utf8(sjis)), sjis);
}

}  // namespace
