// SPDX-License-Identifier: MIT
// Text as eck-lint writes it: the system's Shift-JIS texts and the host's
// path bytes, made safe for a terminal, a pipe or a JSON document.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace lint {

// The character set text goes out in.
enum class Charset { Utf8, ShiftJis, EucJp };

// The character set for the current locale (setlocale must have run): its
// own where it is EUC-JP or Shift-JIS, UTF-8 where it is UTF-8 and where it
// cannot show Japanese at all (C, POSIX and the other single-byte sets).
Charset locale_charset();

// The character set named utf-8, shift-jis or euc-jp (in any case, the
// hyphen optional, as sjis and cp932 too); false for another name.
bool charset_named(std::string_view name, Charset& cs);

// A code point that stands for a byte which is not part of any character:
// U+DC00 plus the byte, so nothing of the original is lost.
inline constexpr char32_t kRawByteBase = 0xDC00;

// Shift-JIS (code page 932) to code points; every byte that does not begin a
// character becomes kRawByteBase + byte.
std::u32string decode_shift_jis(std::string_view bytes);
// UTF-8 to code points, the same way for bytes that are not UTF-8.
std::u32string decode_utf8(std::string_view bytes);

// Tells, from a file's bytes given piece by piece, whether it is very likely
// UTF-8 rather than Shift-JIS: all of it valid UTF-8, with at least one
// multi-byte character. Shift-JIS text with any double-byte character is
// almost never valid UTF-8.
class Utf8Guess {
 public:
  // False once the bytes seen cannot be UTF-8; later pieces change nothing.
  bool feed(std::string_view bytes);
  bool result() const { return !bad_ && carry_.empty() && multi_; }

 private:
  std::string carry_;  // the start of a character cut between two pieces
  bool bad_ = false;
  bool multi_ = false;
};

bool looks_like_utf8(std::string_view bytes);

// For the terminal, a pipe or a file in the character set cs. Each byte that
// is not part of a whole printable character there is written as \xHH: the
// control characters (C0, DEL, C1), bytes that form no character and
// characters cs cannot hold. No bell or escape sequence ever reaches the
// output, and a lone byte can never join the next one into a character.
// The host's names are UTF-8, as the platform takes them.
std::string shift_jis_out(std::string_view sjis, Charset cs);
std::string host_out(std::string_view host_bytes, Charset cs);

// One of eck-lint's own messages, translated (UTF-8, line ends and all), in
// cs, with its places (platform::fill) filled by texts already in cs.
std::string message_out(Charset cs, std::string_view format, std::initializer_list<std::string_view> texts = {});

// A JSON string literal with its quotes. Control characters are \u escapes;
// a byte that forms no character is the lone surrogate \udcNN (U+DC00 plus
// the byte), the usual lossless escape for file names that are not UTF-8.
std::string json_from_shift_jis(std::string_view sjis);
std::string json_from_host(std::string_view host_bytes);

}  // namespace lint
