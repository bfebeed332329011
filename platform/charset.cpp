// SPDX-License-Identifier: MIT
#include "platform/charset.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/sjis.h"

namespace platform {

// ------------------------------------------------------------ UTF-8

std::size_t utf8_length(unsigned char first) {
  if (first < 0x80) return 1;
  if (first >= 0xc2 && first <= 0xdf) return 2;
  if (first >= 0xe0 && first <= 0xef) return 3;
  if (first >= 0xf0 && first <= 0xf4) return 4;
  return 0;
}

std::size_t utf8_decode(std::string_view bytes, char32_t& cp) {
  if (bytes.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t len = utf8_length(p[0]);
  if (len == 0 || bytes.size() < len) return 0;
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t c = len == 1 ? p[0] : p[0] & (0x7f >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if (!is_utf8_continuation(p[i])) return 0;
    c = c << 6 | (p[i] & 0x3f);
  }
  if (c < kLeast[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
  cp = c;
  return len;
}

void utf8_append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// ------------------------------------------------------------ the locale

bool is_utf8_charset(std::string_view name) {
  auto same = [&](std::string_view spelling) {
    return std::equal(name.begin(), name.end(), spelling.begin(), spelling.end(), [](char a, char b) {
      return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
    });
  };
  return same("UTF-8") || same("UTF8");
}

// ------------------------------------------------------------ conversions

namespace {

// Code page 932 and UTF-8 both spell ASCII as ASCII, byte for byte, so such
// a text needs no conversion; most file names are.
bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::optional<std::string> Converter::cp932_to_utf8(std::string_view sjis) {
  if (is_ascii(sjis)) return std::string(sjis);
  return host_cp932_to_utf8(sjis);
}

std::optional<std::string> Converter::utf8_to_cp932(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  return host_utf8_to_cp932(utf8);
}

namespace {

// The characters some hosts' tables lack and the Linux host's writes (its
// iconv's CP932 takes the JIS forms too: a wave dash pasted from a web page
// is 0x81 0x60, as the full-width tilde is), with those bytes.
std::string_view jis_form(char32_t cp) {
  switch (cp) {
    case 0x00A2: return "\x81\x91";
    case 0x00A3: return "\x81\x92";
    case 0x00A5: return "\x5C";
    case 0x00AC: return "\x81\xCA";
    case 0x2014: return "\x81\x5C";
    case 0x2016: return "\x81\x61";
    case 0x203E: return "\x7E";
    case 0x2212: return "\x81\x7C";
    case 0x301C: return "\x81\x60";
    default: return {};
  }
}

}  // namespace

std::optional<std::string> Converter::utf8_to_cp932_text(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  std::string out;
  std::size_t run = 0;  // the start of the text not yet converted
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const std::size_t len = utf8_decode(utf8.substr(i), cp);
    if (len == 0) return std::nullopt;
    const std::string_view form = jis_form(cp);
    if (!form.empty()) {
      if (i > run) {
        const std::optional<std::string> part = utf8_to_cp932(utf8.substr(run, i - run));
        if (!part) return std::nullopt;
        out += *part;
      }
      out += form;
      run = i + len;
    }
    i += len;
  }
  if (run == 0) return utf8_to_cp932(utf8);
  if (run < utf8.size()) {
    const std::optional<std::string> part = utf8_to_cp932(utf8.substr(run));
    if (!part) return std::nullopt;
    out += *part;
  }
  return out;
}

namespace {

// Every thread's converters, each made on a thread's first ask and kept
// until the process ends; a deque does not move what it holds.
Converter& pooled_converter(std::string_view output_charset) {
  static std::mutex lock;
  static std::deque<Converter> pool;
  std::lock_guard<std::mutex> hold(lock);
  return pool.emplace_back(output_charset);
}

}  // namespace

Converter& thread_converter(std::string_view output_charset) {
  // Plain pointers: nothing for the thread's end to destroy.
  thread_local Converter* utf8 = nullptr;
  thread_local Converter* other = nullptr;
  thread_local char other_name[32] = {};
  if (output_charset == "UTF-8") {
    if (!utf8) utf8 = &pooled_converter(output_charset);
    return *utf8;
  }
  if (!other || output_charset != std::string_view(other_name)) {
    const std::size_t n = std::min(output_charset.size(), sizeof other_name - 1);
    std::memcpy(other_name, output_charset.data(), n);
    other_name[n] = '\0';
    other = &pooled_converter(output_charset);
  }
  return *other;
}

std::optional<char32_t> Converter::cp932_char(std::string_view sjis) {
  // Only what the byte classes make one character: the hosts' tables differ
  // on the bytes that are none (one maps 0x80 to U+0080), the system does not.
  const auto first = static_cast<unsigned char>(sjis.empty() ? 0 : sjis[0]);
  const bool one = sjis.size() == 1 && is_sjis_single(first);
  const bool two =
      sjis.size() == 2 && is_sjis_lead(first) && is_sjis_trail(static_cast<unsigned char>(sjis[1]));
  if (!one && !two) return std::nullopt;
  const auto utf8 = cp932_to_utf8(sjis);
  char32_t cp = 0;
  if (!utf8 || utf8_decode(*utf8, cp) != utf8->size() || utf8->empty()) return std::nullopt;
  return cp;
}

}  // namespace platform
