// SPDX-License-Identifier: MIT
// The page's memchr, built here under another name, against the C
// library's: every length, start and place of the byte sought, with bytes
// that look like the sought one to a word's arithmetic (its neighbours, 0x80
// and 0xFF) all around.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

extern "C" void* eck_page_memchr(const void* s, int c, std::size_t n);

TEST(PageMemchr, FindsWhatTheCLibraryFinds) {
  for (const unsigned char sought : {0x00, 0x0A, 0x1A, 0x7F, 0x80, 0xFE, 0xFF}) {
    for (const unsigned char filler : {0x00, 0x01, 0x0B, 0x80, 0xFF}) {
      if (filler == sought) continue;
      std::vector<unsigned char> buf(64 + 8, filler);
      for (std::size_t start = 0; start < 8; ++start) {
        for (std::size_t n = 0; n <= 40; ++n) {
          for (std::size_t at = 0; at <= n; ++at) {  // at == n: not there
            if (at < n) buf[start + at] = sought;
            EXPECT_EQ(eck_page_memchr(buf.data() + start, sought, n), std::memchr(buf.data() + start, sought, n))
                << "sought " << int(sought) << " start " << start << " n " << n << " at " << at;
            if (at < n) buf[start + at] = filler;
          }
        }
      }
    }
  }
}
