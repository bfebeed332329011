#include "lint/lint_text.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <array>
#include <cstdio>
#include <vector>

#include "platform/screen.h"

namespace lint {

namespace {

bool same_name(std::string_view a, const char* b) {
  // Names of character sets compared without case, hyphens and underscores.
  auto next = [](std::string_view s, std::size_t& i) {
    while (i < s.size() && (s[i] == '-' || s[i] == '_')) ++i;
    return i < s.size() ? static_cast<char>(s[i] >= 'A' && s[i] <= 'Z' ? s[i] - 'A' + 'a' : s[i]) : '\0';
  };
  std::string_view bv(b);
  std::size_t i = 0, j = 0;
  for (;; ++i, ++j) {
    char x = next(a, i), y = next(bv, j);
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

}  // namespace

bool charset_named(std::string_view name, Charset& cs) {
  if (same_name(name, "utf-8")) {
    cs = Charset::Utf8;
  } else if (same_name(name, "shift-jis") || same_name(name, "sjis") || same_name(name, "cp932") ||
             same_name(name, "windows-31j")) {
    cs = Charset::ShiftJis;
  } else if (same_name(name, "euc-jp")) {
    cs = Charset::EucJp;
  } else {
    return false;
  }
  return true;
}

Charset locale_charset() {
  const char* name = nl_langinfo(CODESET);
  Charset cs = Charset::Utf8;
  if (name && charset_named(name, cs)) return cs;
  return Charset::Utf8;
}

namespace {

// A conversion descriptor, opened once for each thread that converts: one
// descriptor must never be used by two threads at once. Code page 932 and
// EUC-JP have no shift states, so nothing is kept from one call to the next.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

iconv_t cp932_decoder() {
  thread_local Converter cd("UTF-32LE", "CP932");
  return cd.get();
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

// A code point in the bytes of cs; false when cs has no such character.
bool encode(char32_t c, Charset cs, std::string& out) {
  if (cs == Charset::Utf8) {
    put_utf8(out, c);
    return true;
  }
  thread_local Converter to_cp932("CP932", "UTF-32LE");
  thread_local Converter to_eucjp("EUC-JP", "UTF-32LE");
  iconv_t cd = cs == Charset::ShiftJis ? to_cp932.get() : to_eucjp.get();
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::array<unsigned char, 4> in{static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                                  static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
  std::array<char, 8> buf{};
  char* src = reinterpret_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = buf.data();
  std::size_t dst_left = buf.size();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1) || src_left != 0) return false;
  out.append(buf.data(), buf.size() - dst_left);
  return true;
}

// One character of the input, or one byte that forms none: its code point
// (kRawByteBase + byte for the latter) and where its bytes lie.
struct Piece {
  char32_t c;
  std::size_t pos;
  std::size_t len;
};

std::vector<Piece> shift_jis_pieces(std::string_view bytes) {
  std::vector<Piece> out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char b = p[i];
    std::size_t len = (platform::is_sjis_lead(b) && i + 1 < n && platform::is_sjis_trail(p[i + 1])) ? 2 : 1;
    char32_t c = b;  // ASCII passes as it is, so a backslash stays a backslash
    if (b < 0x80 || convert_cp932(p + i, len, c)) {
      out.push_back({c, i, len});
    } else {
      // A pair code page 932 leaves unassigned is no character: neither of
      // its bytes is read as one of its own.
      for (std::size_t k = 0; k < len; ++k) out.push_back({kRawByteBase + p[i + k], i + k, 1});
    }
    i += len;
  }
  return out;
}

std::vector<Piece> utf8_pieces(std::string_view bytes) {
  std::vector<Piece> out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c;
    std::size_t len = utf8_sequence(p + i, bytes.size() - i, c);
    if (len == 0) {
      c = kRawByteBase + p[i];
      len = 1;
    }
    out.push_back({c, i, len});
    i += len;
  }
  return out;
}

std::u32string code_points(const std::vector<Piece>& pieces) {
  std::u32string out;
  out.reserve(pieces.size());
  for (const Piece& piece : pieces) out += piece.c;
  return out;
}

// The pieces of bytes (held in the character set from) for the output in
// cs: a printable character in cs's bytes (its own bytes where from is cs),
// anything else as \xHH for each of its bytes.
std::string text_out(std::string_view bytes, const std::vector<Piece>& pieces, Charset from, Charset cs) {
  std::string out;
  out.reserve(bytes.size());
  for (const Piece& piece : pieces) {
    const std::string_view own = bytes.substr(piece.pos, piece.len);
    if (!is_raw(piece.c) && !is_control(piece.c)) {
      if (from == cs) {
        out += own;
        continue;
      }
      if (encode(piece.c, cs, out)) continue;
    }
    for (unsigned char b : own) put_hex_escape(out, "\\x%02X", b);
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

std::u32string decode_shift_jis(std::string_view bytes) { return code_points(shift_jis_pieces(bytes)); }
std::u32string decode_utf8(std::string_view bytes) { return code_points(utf8_pieces(bytes)); }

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
  return text_out(sjis, shift_jis_pieces(sjis), Charset::ShiftJis, cs);
}

std::string host_out(std::string_view host_bytes, Charset cs) {
  return text_out(host_bytes, utf8_pieces(host_bytes), Charset::Utf8, cs);
}

std::string json_from_shift_jis(std::string_view sjis) { return json_literal(decode_shift_jis(sjis)); }
std::string json_from_host(std::string_view host_bytes) { return json_literal(decode_utf8(host_bytes)); }

}  // namespace lint
