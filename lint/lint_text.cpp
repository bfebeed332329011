#include "lint/lint_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <array>
#include <cstdio>

#include "platform/screen.h"

namespace lint {

Charset locale_charset() {
  const char* cs = nl_langinfo(CODESET);
  if (cs && (strcasecmp(cs, "UTF-8") == 0 || strcasecmp(cs, "UTF8") == 0)) return Charset::Utf8;
  return Charset::ShiftJis;
}

namespace {

// One conversion descriptor for the whole run; iconv keeps no state between
// calls here since code page 932 has no shift states.
iconv_t cp932_decoder() {
  static iconv_t cd = iconv_open("UTF-32LE", "CP932");
  return cd;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool is_raw(char32_t c) { return c >= kRawByteBase && c <= kRawByteBase + 0xFF; }

void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void put_hex_escape(std::string& out, const char* form, unsigned value) {
  std::array<char, 8> buf{};
  std::snprintf(buf.data(), buf.size(), form, value);
  out += buf.data();
}

// Decodes one Shift-JIS character of n bytes, or returns false.
bool convert_cp932(const unsigned char* p, std::size_t n, char32_t& c) {
  iconv_t cd = cp932_decoder();
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::array<unsigned char, 8> out{};
  char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
  std::size_t in_left = n;
  char* o = reinterpret_cast<char*>(out.data());
  std::size_t out_left = out.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in, &in_left, &o, &out_left) == static_cast<std::size_t>(-1) || in_left != 0 ||
      out.size() - out_left != 4)
    return false;
  c = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
  return true;
}

// Length of the valid UTF-8 sequence at p (at most n bytes) and its code
// point, or 0 when the bytes there are not UTF-8.
std::size_t utf8_sequence(const unsigned char* p, std::size_t n, char32_t& c) {
  unsigned char b = p[0];
  if (b < 0x80) {
    c = b;
    return 1;
  }
  std::size_t len;
  char32_t min;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, min = 0x80, c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, min = 0x800, c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, min = 0x10000, c = b & 0x07;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return len;
}

// The length a UTF-8 sequence with this first byte has, 0 for a byte that
// begins none.
std::size_t utf8_length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Code points to UTF-8 for the terminal, controls and raw bytes escaped.
std::string terminal_utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (is_raw(c))
      put_hex_escape(out, "\\x%02X", static_cast<unsigned>(c - kRawByteBase));
    else if (is_control(c))
      put_hex_escape(out, "\\x%02X", static_cast<unsigned>(c));
    else
      put_utf8(out, c);
  }
  return out;
}

std::string json_literal(const std::u32string& text) {
  std::string out = "\"";
  for (char32_t c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (is_raw(c) || is_control(c))
          put_hex_escape(out, "\\u%04x", static_cast<unsigned>(c));
        else
          put_utf8(out, c);
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::u32string decode_shift_jis(std::string_view bytes) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char b = p[i];
    std::size_t len = (platform::is_sjis_lead(b) && i + 1 < n && platform::is_sjis_trail(p[i + 1])) ? 2 : 1;
    char32_t c;
    if (b < 0x80) {
      c = b;  // ASCII passes as it is, so a backslash stays a backslash
    } else if (!convert_cp932(p + i, len, c)) {
      c = kRawByteBase + b;
      len = 1;
    }
    out += c;
    i += len;
  }
  return out;
}

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c;
    std::size_t len = utf8_sequence(p + i, bytes.size() - i, c);
    if (len == 0) {
      out += kRawByteBase + p[i];
      ++i;
    } else {
      out += c;
      i += len;
    }
  }
  return out;
}

bool Utf8Guess::feed(std::string_view bytes) {
  if (bad_) return false;
  std::size_t i = 0;
  if (!carry_.empty()) {
    std::size_t need = utf8_length(static_cast<unsigned char>(carry_[0]));
    while (carry_.size() < need && i < bytes.size()) carry_ += bytes[i++];
    if (carry_.size() < need) return true;
    char32_t c;
    if (utf8_sequence(reinterpret_cast<const unsigned char*>(carry_.data()), need, c) != need) {
      bad_ = true;
      return false;
    }
    multi_ = true;
    carry_.clear();
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  while (i < bytes.size()) {
    char32_t c;
    std::size_t left = bytes.size() - i;
    std::size_t len = utf8_sequence(p + i, left, c);
    if (len == 0) {
      std::size_t need = utf8_length(p[i]);
      bool cut = need > left;
      for (std::size_t k = 1; cut && k < left; ++k) cut = (p[i + k] & 0xC0) == 0x80;
      if (!cut) {
        bad_ = true;
        return false;
      }
      carry_.assign(bytes.substr(i));
      return true;
    }
    multi_ = multi_ || len > 1;
    i += len;
  }
  return true;
}

bool looks_like_utf8(std::string_view bytes) {
  Utf8Guess guess;
  guess.feed(bytes);
  return guess.result();
}

std::string shift_jis_out(std::string_view sjis, Charset cs) {
  if (cs == Charset::Utf8) return terminal_utf8(decode_shift_jis(sjis));
  // The file's own bytes, whole characters only: a lone lead byte could
  // swallow the line end that follows it on a Shift-JIS terminal.
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(sjis.data());
  std::size_t n = sjis.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char b = p[i];
    if (platform::is_sjis_lead(b) && i + 1 < n && platform::is_sjis_trail(p[i + 1])) {
      out += static_cast<char>(b);
      out += static_cast<char>(p[++i]);
    } else if ((b >= 0x20 && b < 0x7F) || (b >= 0xA1 && b <= 0xDF)) {
      out += static_cast<char>(b);
    } else {
      put_hex_escape(out, "\\x%02X", b);
    }
  }
  return out;
}

std::string host_out(std::string_view host_bytes, Charset cs) {
  if (cs == Charset::Utf8) return terminal_utf8(decode_utf8(host_bytes));
  // In another locale the host's names are in that locale's own bytes: only
  // the control bytes are kept from the output.
  std::string out;
  for (unsigned char b : host_bytes) {
    if (b < 0x20 || b == 0x7F)
      put_hex_escape(out, "\\x%02X", b);
    else
      out += static_cast<char>(b);
  }
  return out;
}

std::string json_from_shift_jis(std::string_view sjis) { return json_literal(decode_shift_jis(sjis)); }
std::string json_from_host(std::string_view host_bytes) { return json_literal(decode_utf8(host_bytes)); }

}  // namespace lint
