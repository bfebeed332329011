// SPDX-License-Identifier: MIT
#include "platform/translate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Checks filling texts into the places of a format, telling from a locale string whether Japanese
// comes first, and looking up messages in a compiled catalog. The catalog tests each load their
// own copy of the built file, so one can reorder or damage its bytes without touching the others.
TEST(FillTest, PlacesInOrderByNumberAndPerCentSigns) {
  struct Case {
    const char* format;
    const char* want;
  };
  const Case cases[] = {
      {"%s: %s", "a: b"},
      {"%2$s then %1$s", "b then a"},
      {"%1$s, %1$s and %2$s", "a, a and b"},
      {"100%% of %s", "100% of a"},
      {"%LOCALAPPDATA% %d", "%LOCALAPPDATA% %d"},  // not places
      {"%s %s %s", "a b "},                          // a place with no text stays empty
      {"ends in %", "ends in %"},
      {"%9$s", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::fill(c.format, {"a", "b"}), c.want) << c.format;
}

TEST(NamesJapaneseTest, TheFirstLanguageCounts) {
  for (const char* yes : {"ja", "ja_JP.UTF-8", "ja_JP", "ja.UTF-8", "ja_JP.eucJP@x", "ja:en"})
    EXPECT_TRUE(platform::names_japanese(yes)) << yes;
  // "jam" shows that a bare prefix is not enough, and "en:ja" that a later language in the list
  // does not count.
  for (const char* no : {"", "C", "C.UTF-8", "en_US.UTF-8", "jam", "en:ja", "POSIX", "jp"})
    EXPECT_FALSE(platform::names_japanese(no)) << no;
}

// The Japanese catalog the build made from po/ja.po.
std::string built_catalog() {
  // A file that cannot be opened gives an empty string, so callers assert on the size before using
  // the bytes.
  std::ifstream in(ECK_CATALOG_JA, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MessageCatalogTest, FindsMessagesAndPluralsOfTheBuiltCatalog) {
  const std::string bytes = built_catalog();
  ASSERT_GT(bytes.size(), 1000u) << ECK_CATALOG_JA;
  const platform::MessageCatalog catalog(bytes);
  ASSERT_TRUE(catalog.usable());
  EXPECT_STREQ(catalog.find("cannot be read"), "読み込めません");
  // A plural message by its singular, with its one Japanese form.
  EXPECT_STREQ(catalog.find("%s error"), "エラー %s 件");
  EXPECT_EQ(catalog.find("%s errors"), nullptr);
  EXPECT_EQ(catalog.find("no such message"), nullptr);
  EXPECT_EQ(catalog.find("cannot be rea"), nullptr);
}

TEST(MessageCatalogTest, TheSameCatalogInTheOtherByteOrder) {
  std::string bytes = built_catalog();
  ASSERT_GT(bytes.size(), 28u);
  auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    // Takes the lowest byte first: bytes 01 02 00 00 give 0x201, which is 513.
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
    return v;
  };
  auto swap_at = [&](std::size_t at) {
    std::swap(bytes[at], bytes[at + 3]);
    std::swap(bytes[at + 1], bytes[at + 2]);
  };
  // Read before any swapping, since word() would give reversed values afterwards.
  const std::uint32_t count = word(8), originals = word(12), translations = word(16);
  for (std::size_t at = 0; at < 28; at += 4) swap_at(at);
  // Each table entry is two words, a length and an offset, hence 2 * count words per table; the
  // strings themselves have no byte order.
  for (std::uint32_t i = 0; i < 2 * count; ++i) {
    swap_at(originals + 4 * i);
    swap_at(translations + 4 * i);
  }
  const platform::MessageCatalog catalog(bytes);
  EXPECT_STREQ(catalog.find("cannot be read"), "読み込めません");
}

TEST(MessageCatalogTest, ACatalogCutAnywhereOrDamagedFindsNoWrongText) {
  const std::string whole = built_catalog();
  ASSERT_FALSE(whole.empty());
  // Tries every size up to 64, which covers each cut inside the 28-byte header, then 161, 258 and
  // so on.
  for (std::size_t size = 0; size < whole.size(); size += (size < 64 ? 1 : 97)) {
    const std::string cut = whole.substr(0, size);
    const platform::MessageCatalog catalog(cut);
    const char* text = catalog.find("cannot be read");
    // Finding nothing is allowed; only a wrong text fails.
    if (text) {
      EXPECT_STREQ(text, "読み込めません") << size;
    }
  }
  // Tables that point past the end find nothing.
  std::string damaged = whole;
  // Overwrites both table offsets with 0xFFFFFFFF, the same in either byte order.
  for (std::size_t at = 12; at < 20; ++at) damaged[at] = '\xff';
  EXPECT_FALSE(platform::MessageCatalog(damaged).usable());
  EXPECT_FALSE(platform::MessageCatalog("not a catalog at all, but long enough").usable());
}

}  // namespace
