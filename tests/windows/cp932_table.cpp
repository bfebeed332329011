// SPDX-License-Identifier: MIT
// The Windows host's UTF-8 to Shift-JIS of a text (eck-edit's) for every character of the Basic
// Multilingual Plane past ASCII (U+0080 to U+FFFF, the surrogates left
// out), one line each: the bytes it is written in, or nothing where it is
// refused. The character table test compares it with the Linux host's.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <optional>
#include <string>

#include "platform/charset.h"

int main() {
  _setmode(1, _O_BINARY);
  platform::Converter converter;
  std::string out;
  for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8;
    platform::utf8_append(utf8, cp);
    if (const std::optional<std::string> sjis = converter.utf8_to_cp932_text(utf8)) out += *sjis;
    out += '\n';
  }
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
