// SPDX-License-Identifier: MIT
// memchr for the page's module. The C library of the WebAssembly build
// looks at one byte at a time, and the text files' reading searches every
// byte for the line ends with it. Where the module is built with vector
// instructions this one looks at sixteen bytes at once; else at eight, as
// one 64-bit word in which a byte equal to the one sought shows as a zero
// byte.
#include <cstddef>
#include <cstdint>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>

extern "C" void* memchr(const void* s, int c, std::size_t n) {
  if (n == 0) return nullptr;
  // Each load takes the sixteen bytes of an aligned block, which lie in
  // one page of the module's memory with the bytes asked about, so that no
  // load reaches past the memory; the bytes of the block before s and
  // after the n asked about are masked off.
  const auto start = reinterpret_cast<std::uintptr_t>(s);
  const std::uintptr_t skip = start & 15;
  const auto* block = reinterpret_cast<const unsigned char*>(start - skip);
  std::size_t left = n + skip;  // bytes from the block's start to the end
  const v128_t pattern = wasm_i8x16_splat(static_cast<std::int8_t>(c));
  std::uint32_t hits = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(block), pattern)) & (0xFFFFu << skip);
  for (;;) {
    if (hits != 0) {
      const auto at = static_cast<std::size_t>(__builtin_ctz(hits));
      return at < left ? const_cast<unsigned char*>(block + at) : nullptr;
    }
    if (left <= 16) return nullptr;
    block += 16;
    left -= 16;
    hits = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(block), pattern));
  }
}

#else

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

#endif
