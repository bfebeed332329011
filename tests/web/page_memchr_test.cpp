// SPDX-License-Identifier: MIT
// The page's memchr as the modules hold it, built under another name, run
// by Node.js: against a byte-at-a-time search over every start within two
// blocks of sixteen bytes, every length and place of the byte sought, with
// bytes that look like it to a word's arithmetic (its neighbours, 0x80,
// 0xFF) all around; and over the last bytes of the module's memory, where a
// load of bytes past them would stop the program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" void* eck_page_memchr(const void* s, int c, std::size_t n);

namespace {

const void* by_bytes(const unsigned char* p, unsigned char c, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] == c) return p + i;
  return nullptr;
}

int failures = 0;

void expect(const unsigned char* p, unsigned char c, std::size_t n, const char* what) {
  const void* got = eck_page_memchr(p, c, n);
  const void* want = by_bytes(p, c, n);
  if (got != want && ++failures <= 10)
    std::printf("%s: sought %d in %zu bytes at %p: found %p, not %p\n", what, c, n, static_cast<const void*>(p), got,
                want);
}

}  // namespace

int main() {
  for (const unsigned char sought : {0x00, 0x0A, 0x0D, 0x1A, 0x7F, 0x80, 0xFE, 0xFF}) {
    for (const unsigned char filler : {0x00, 0x01, 0x0B, 0x0E, 0x80, 0xFF}) {
      if (filler == sought) continue;
      std::vector<unsigned char> buf(32 + 80 + 16, filler);
      for (std::size_t start = 0; start < 32; ++start) {
        for (std::size_t n = 0; n <= 80; ++n) {
          for (std::size_t at = 0; at <= n; ++at) {  // at == n: not there
            if (at < n) buf[start + at] = sought;
            // The byte sought just outside the bytes asked about, on both
            // sides, must not be found.
            if (start > 0) buf[start - 1] = sought;
            buf[start + n] = sought;
            expect(buf.data() + start, sought, n, "in a buffer");
            buf[start + n] = filler;
            if (start > 0) buf[start - 1] = filler;
            if (at < n) buf[start + at] = filler;
          }
        }
      }
    }
  }
  // The memory ends at a whole page; the bytes there are whatever they are.
  const std::uintptr_t end = __builtin_wasm_memory_size(0) * 65536;
  for (std::uintptr_t back = 1; back <= 40; ++back) {
    const auto* p = reinterpret_cast<const unsigned char*>(end - back);
    for (const unsigned char sought : {0x00, 0x0A, 0xFF}) expect(p, sought, back, "at the memory's end");
  }
  if (failures) std::printf("%d searches went wrong\n", failures);
  return failures ? 1 : 0;
}
