// SPDX-License-Identifier: MIT
// eck-lint's guess that a file is UTF-8, fed the file in pieces and passing
// runs of ASCII over several bytes at a time, against the same guess made
// one character at a time over the whole file: valid UTF-8 throughout, and
// at least one character of more than one byte.
//
// The first byte chooses the size of the pieces; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "lint/lint_text.h"
#include "platform/charset.h"

namespace {

bool one_at_a_time(std::string_view bytes) {
  bool multi = false;
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t c;
    const std::size_t len = platform::utf8_decode(bytes.substr(i), c);
    if (len == 0) return false;
    multi = multi || len > 1;
    i += len;
  }
  return multi;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = data[0] < 128 ? 1 + data[0] % 16 : 4096;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  lint::Utf8Guess guess;
  for (std::size_t at = 0; at < bytes.size(); at += piece) guess.feed(bytes.substr(at, piece));
  FUZZ_CHECK(guess.result() == one_at_a_time(bytes));
  FUZZ_CHECK(lint::looks_like_utf8(bytes) == one_at_a_time(bytes));
  return 0;
}
