// SPDX-License-Identifier: MIT
// memchr for the page's module. The C library of the WebAssembly build
// looks at one byte at a time, and the text files' reading searches every
// byte for the end mark and the line ends with it; this one looks at eight
// bytes at once, as one 64-bit word in which a byte equal to the one sought
// shows as a zero byte.
#include <cstddef>
#include <cstdint>

extern "C" void* memchr(const void* s, int c, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(s);
  const auto b = static_cast<unsigned char>(c);
  for (; n > 0 && (reinterpret_cast<std::uintptr_t>(p) & 7) != 0; ++p, --n)
    if (*p == b) return const_cast<unsigned char*>(p);
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const std::uint64_t pattern = kOnes * b;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t word;
    __builtin_memcpy(&word, p, 8);
    const std::uint64_t x = word ^ pattern;
    if (((x - kOnes) & ~x & kHighs) != 0) break;
  }
  for (; n > 0; ++p, --n)
    if (*p == b) return const_cast<unsigned char*>(p);
  return nullptr;
}
