// SPDX-License-Identifier: MIT
// Character sets: the system's Shift-JIS (code page 932), UTF-8, and the
// character set text goes out in (the locale's, or one the user names). Every
// conversion between them, and every reading and writing of UTF-8, is done
// here.
//
// A Converter holds the host's conversion state (iconv descriptors on
// Linux, opened the first time each is needed; code pages on Windows), kept
// for the converter's life. It is not shared between threads: whoever converts
// (the renderer, a file system, a thread writing reports) owns one.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// C0 controls, DEL and C1 controls: characters a terminal takes as commands.
constexpr bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

// The character set the current locale names ("UTF-8", "ANSI_X3.4-1968",
// ...), as setlocale last set it for LC_CTYPE.
std::string locale_charset();
// True when the name is UTF-8's, in any spelling the C library gives it.
bool is_utf8_charset(std::string_view name);

// The length of the well-formed UTF-8 sequence at the start of bytes, with
// its code point in cp; 0 when the bytes there begin none (a stray byte, an
// overlong form, a surrogate, a code point past U+10FFFF, or a sequence cut
// off by the end).
std::size_t utf8_decode(std::string_view bytes, char32_t& cp);
// The length of a sequence that begins with this byte, 0 for a byte that
// begins none.
std::size_t utf8_length(unsigned char first);
// True for the bytes that go on a sequence (10xxxxxx).
constexpr bool is_utf8_continuation(unsigned char b) { return (b & 0xc0) == 0x80; }
// Appends the UTF-8 form of a code point.
void utf8_append(std::string& out, char32_t cp);

class Converter {
 public:
  // output_charset: what utf8_to_output converts to, the character set text
  // goes out in (the locale's for a terminal).
  explicit Converter(std::string_view output_charset = "UTF-8");
  ~Converter();
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Whole texts, exactly: nullopt when any byte does not convert or the
  // text ends inside a character.
  std::optional<std::string> cp932_to_utf8(std::string_view sjis);
  std::optional<std::string> utf8_to_cp932(std::string_view utf8);
  // A text to be written in Shift-JIS (not a name): every host writes it in
  // the same bytes, the Linux host's, which take the JIS forms of a few
  // characters too (the wave dash, the minus sign, the yen sign as 0x5C);
  // in a name those would not come back as the characters they were.
  std::optional<std::string> utf8_to_cp932_text(std::string_view utf8);
  // To the output character set; where that is UTF-8, the text as it is.
  std::optional<std::string> utf8_to_output(std::string_view utf8);

  // One Shift-JIS character of one or two bytes: its code point, or nullopt
  // when the bytes are not exactly one character.
  std::optional<char32_t> cp932_char(std::string_view sjis);

 private:
  // The host's part: its conversion state and the conversions of texts
  // that are not plain ASCII.
  struct Descriptors;
  std::unique_ptr<Descriptors> d_;
  std::optional<std::string> host_cp932_to_utf8(std::string_view sjis);
  std::optional<std::string> host_utf8_to_cp932(std::string_view utf8);
};

// The calling thread's own converter (UTF-8 as its output character set,
// or the one named), for code that converts texts without keeping a
// converter itself. Each thread's converters are kept until the process
// ends: the thread holds only their addresses, since a thread-local object
// with a destructor is not safe on every host (the Windows toolchain's
// runtime may free a thread's storage before it runs the destructors).
// Only "UTF-8" and one other output character set are kept per thread.
Converter& thread_converter(std::string_view output_charset = "UTF-8");

}  // namespace platform
