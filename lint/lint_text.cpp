// SPDX-License-Identifier: MIT
#include "lint/lint_text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/charset.h"
#include "platform/translate.h"
#include "platform/sjis.h"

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
  Charset cs = Charset::Utf8;
  if (charset_named(platform::locale_charset(), cs)) return cs;
  return Charset::Utf8;
}

namespace {

using platform::is_control;
using platform::utf8_append;

bool is_raw(char32_t c) { return c >= kRawByteBase && c <= kRawByteBase + 0xFF; }

void put_hex_escape(std::string& out, const char* form, unsigned value) {
  std::array<char, 8> buf{};
  std::snprintf(buf.data(), buf.size(), form, value);
  out += buf.data();
}

// A code point in the bytes of cs; false when cs has no such character.
bool encode(char32_t c, Charset cs, std::string& out) {
  std::string utf8;
  utf8_append(utf8, c);
  if (cs == Charset::Utf8) {
    out += utf8;
    return true;
  }
  // Each thread that writes texts converts with descriptors of its own; a
  // Shift-JIS text takes the bytes every host writes it in.
  const std::optional<std::string> text = cs == Charset::ShiftJis
                                              ? platform::thread_converter().utf8_to_cp932_text(utf8)
                                              : platform::thread_converter("EUC-JP").utf8_to_output(utf8);
  if (!text) return false;
  out += *text;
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
    const char32_t c = b;  // ASCII passes as it is, so a backslash stays a backslash
    const std::optional<char32_t> cp = b < 0x80 ? c : platform::thread_converter().cp932_char(bytes.substr(i, len));
    if (cp) {
      out.push_back({*cp, i, len});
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
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c;
    std::size_t len = platform::utf8_decode(bytes.substr(i), c);
    if (len == 0) {
      c = kRawByteBase + static_cast<unsigned char>(bytes[i]);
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
          utf8_append(out, c);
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
    std::size_t need = platform::utf8_length(static_cast<unsigned char>(carry_[0]));
    while (carry_.size() < need && i < bytes.size()) carry_ += bytes[i++];
    if (carry_.size() < need) return true;
    char32_t c;
    if (platform::utf8_decode(carry_, c) != need) {
      bad_ = true;
      return false;
    }
    multi_ = true;
    carry_.clear();
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  while (i < bytes.size()) {
    // Runs of ASCII, which most text is most of, are passed over 32 bytes,
    // then eight, at a time: none of them has its high bit set.
    constexpr std::uint64_t kHigh = 0x8080808080808080u;
    while (bytes.size() - i >= 32) {
      std::uint64_t w[4];
      std::memcpy(w, p + i, 32);
      if ((w[0] | w[1] | w[2] | w[3]) & kHigh) break;
      i += 32;
    }
    while (bytes.size() - i >= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, p + i, 8);
      if (eight & kHigh) break;
      i += 8;
    }
    while (i < bytes.size() && p[i] < 0x80) ++i;
    if (i == bytes.size()) break;
    char32_t c;
    std::size_t left = bytes.size() - i;
    std::size_t len = platform::utf8_decode(bytes.substr(i), c);
    if (len == 0) {
      std::size_t need = platform::utf8_length(p[i]);
      bool cut = need > left;
      for (std::size_t k = 1; cut && k < left; ++k) cut = platform::is_utf8_continuation(p[i + k]);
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

std::string message_out(Charset cs, std::string_view format, std::initializer_list<std::string_view> texts) {
  // The message's own text goes out whole, each of its lines made safe as
  // a name is; what fills its places is in cs already.
  std::string own;
  for (std::size_t at = 0; at <= format.size();) {
    std::size_t nl = format.find('\n', at);
    if (nl == std::string_view::npos) nl = format.size();
    own += host_out(format.substr(at, nl - at), cs);
    if (nl < format.size()) own += '\n';
    at = nl + 1;
  }
  return platform::fill(own, texts);
}

}  // namespace lint
