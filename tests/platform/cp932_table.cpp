// SPDX-License-Identifier: MIT
// A host's UTF-8 to Shift-JIS of a text (eck-edit's, and the page's editor
// step's) for every character of the Basic Multilingual Plane past ASCII
// (U+0080 to U+FFFF, the surrogates left out), one line each: the bytes it
// is written in, or nothing where it is refused. The character table test
// compares each host's with the Linux host's iconv.
//
// usage: cp932_table OUTPUT
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/charset.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  platform::Converter converter;
  std::string out;
  for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    std::string utf8;
    platform::utf8_append(utf8, cp);
    if (const std::optional<std::string> sjis = converter.utf8_to_cp932_text(utf8)) out += *sjis;
    out += '\n';
  }
  // Binary, so that no host turns a line end into CR LF.
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(argv[1], "wb"), &std::fclose);
  if (!file) return 1;
  const bool whole = std::fwrite(out.data(), 1, out.size(), file.get()) == out.size();
  return whole && std::fflush(file.get()) == 0 ? 0 : 1;
}
