// SPDX-License-Identifier: MIT
#include "platform/windows/wide.h"

#include "platform/charset.h"

namespace platform::windows {

// A lead byte and the continuation bytes its sequence takes: each byte
// after the first is checked against the range that sequence allows there
// (no overlong form, nothing past U+10FFFF), except that ED may be followed
// by A0 to BF as well, a surrogate's own form; a sequence cut short or
// broken counts as one bad byte run and gives one U+FFFD.
std::wstring widen(std::string_view utf8) {
  std::wstring out;
  out.reserve(utf8.size());
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t c = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
      if (b == 0xE0) low = 0xA0;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    std::size_t used = 1;
    bool whole = length != 0;
    for (; whole && used < length; ++used) {
      if (i + used >= n) {
        whole = false;
        break;
      }
      const unsigned char next = p[i + used];
      if (used == 1 ? (next < low || next > high) : !is_utf8_continuation(next)) {
        whole = false;
        break;
      }
      c = (c << 6) | (next & 0x3F);
    }
    if (!whole) {
      out += L'\xFFFD';
      i += used;
      continue;
    }
    i += length;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

std::string narrow(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 3);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = static_cast<char16_t>(utf16[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size()) {
      const char32_t next = static_cast<char16_t>(utf16[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      }
    }
    // A surrogate without its other half is written in the form a code
    // point of its number would take.
    utf8_append(out, c);
  }
  return out;
}

}  // namespace platform::windows
