// SPDX-License-Identifier: MIT
// Zero-terminated byte texts in fixed buffers: every copy is bounded by the
// buffer it goes into, so nothing is ever written past one. And the decimal
// text of a number, as the screen and the log write it.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

namespace eck {

// A fixed buffer of N bytes holding a zero-terminated text of at most N - 1.
template <std::size_t N>
using Buf = std::array<char, N>;

// The text held in a buffer or a view, up to its first zero byte (or its end,
// should it lack one), as a zero-terminated text reads.
inline std::string_view text_of(std::span<const char> buf) {
  if (buf.empty()) return {};
  const void* z = std::memchr(buf.data(), 0, buf.size());
  return {buf.data(), z ? static_cast<std::size_t>(static_cast<const char*>(z) - buf.data()) : buf.size()};
}

// Copies as much of src as fits, then a zero byte.
inline void set_text(std::span<char> dst, std::string_view src) {
  if (dst.empty()) return;
  std::size_t n = src.size() < dst.size() - 1 ? src.size() : dst.size() - 1;
  if (n != 0) std::memcpy(dst.data(), src.data(), n);
  dst[n] = 0;
}

// Appends as much of src as fits after the text already in dst.
inline void add_text(std::span<char> dst, std::string_view src) {
  std::size_t have = text_of(dst).size();
  if (have < dst.size()) set_text(dst.subspan(have), src);
}

// The decimal text of a number: a minus sign before a negative one, no plus
// sign, no leading zeros.
struct Decimal {
  explicit Decimal(long value) {
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    (void)ec;
    size = static_cast<std::size_t>(end - digits);
  }
  std::string_view text() const { return {digits, size}; }
  char digits[24];
  std::size_t size = 0;
};

}  // namespace eck
