// SPDX-License-Identifier: MIT
// The settings file over arbitrary bytes: the editor name that o_load takes
// must be the one the file's text gives, and nothing may be written past a
// buffer on the way.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/services.h"
#include "platform/testing/memfs.h"
#include "src/sn_dat.h"

namespace {

bool blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What the file says, worked out independently: the text as text mode reads
// it, two decimal integers, then one word of at most 13 bytes (a longer one,
// or one holding a zero byte, is refused and leaves the name empty).
std::string expected_editor(std::string_view data) {
  std::string text;
  for (char c : data) {
    if (c == 0x1A) break;
    if (c != '\r') text.push_back(c);
  }
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && blank(static_cast<unsigned char>(text[i]))) ++i;
  };
  auto integer = [&] {
    skip();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i > digits;
  };
  if (!integer() || !integer()) return {};
  skip();
  std::size_t start = i;
  while (i < text.size() && !blank(static_cast<unsigned char>(text[i]))) ++i;
  std::string word = text.substr(start, i - start);
  if (word.size() > 13 || word.find('\0') != std::string::npos) return {};
  return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  platform::MemoryFileSystem fs;
  // Every other input is read through a symbolic link named eck.sys.
  const std::string file = size % 2 ? "settings" : "eck.sys";
  fs.files[file] = std::string(bytes);
  if (file != "eck.sys") fs.symlinks["eck.sys"] = file;
  platform::ScopedServices installed({.files = &fs, .dirs = &fs});

  eck::Options options;
  options.f_def();
  FUZZ_CHECK(options.o_load() == 0);
  std::string_view got = eck::text_of(options.o_editor);
  FUZZ_CHECK(got.size() <= 13);
  FUZZ_CHECK(got == expected_editor(bytes));
  // The file is only read.
  FUZZ_CHECK(fs.files.size() == 1 && fs.files[file] == bytes);
  return 0;
}
