// SPDX-License-Identifier: MIT
// The system's fixed texts stand in the source as readable Japanese and must
// reach the program as code page 932 bytes, the bytes the data files, the
// log and the screen model speak.
#include <gtest/gtest.h>

#include <string_view>

#include "src/sn_chk.h"
#include "tests/system/console_support.h"

namespace eck::test {
namespace {

TEST(FixedTexts, AreCodePage932Bytes) {
  struct Case {
    std::string_view text;
    std::string_view bytes;
  };
  const Case cases[] = {
      {"～", "\x81\x60"},            // the wave dash of "1～12"
      {"★", "\x81\x9A"},             // the banner's stars
      {"ﾃﾞｰﾀ", "\xC3\xDE\xB0\xC0"},  // half-width katakana, one byte each
      {"表", "\x95\x5C"},            // a second byte that is a backslash in ASCII
      {"＞", "\x81\x84"},            // the choice marker
      {"　", "\x81\x40"},            // the full-width space inside many texts
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.bytes);
}

// The banner as the system writes it: its stars are the two bytes of ★.
class BannerBytes : public ConsoleTest {};

TEST_F(BannerBytes, StarsOnTheScreenAreCodePage932) {
  CheckView view;
  view.cv_header0();
  EXPECT_EQ(text(16, 2, 5), " \x81\x9A\x81\x9A");
}

}  // namespace
}  // namespace eck::test
