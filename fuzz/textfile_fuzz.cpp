// SPDX-License-Identifier: MIT
// The reader of text files against the line rule taken one byte at a time:
// whatever a file holds, however its reads are cut and whatever the buffer,
// both must read the same lines, and passing a line over must end where
// reading it does. The file's bytes read whole and read from memory must
// give the same lines too.
//
// The first three bytes choose the most bytes one read of the file hands
// out, the buffer size, and which lines are passed over rather than taken;
// the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/services.h"
#include "platform/testing/line_rule.h"
#include "platform/testing/memfs.h"
#include "platform/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t read_size = data[0] < 128 ? data[0] : data[0] < 192 ? 0 : 4000 + 4 * data[0];
  // The line buffer of the data files most of the time, else a small one.
  const std::size_t buf_size = data[1] < 128 ? 240 : 2 + data[1] % 64;
  const std::uint8_t skips = data[2];
  const std::string content(reinterpret_cast<const char*>(data) + 3, size - 3);

  platform::MemoryFileSystem files;
  files.read_size = read_size;
  files.files["d"] = content;
  platform::ScopedServices installed({.files = &files});
  // The bytes held whole in storage that held another file before, with a
  // zero byte and the end mark at its start.
  files.files["before"] = std::string("\0\x1a", 2) + std::string(size, 'b');
  platform::FileBytes whole;
  FUZZ_CHECK(whole.load("before") == platform::FileBytes::Load::Read);
  FUZZ_CHECK(whole.load("d") == platform::FileBytes::Load::Read);
  // Read as the file streams, then from memory, given as bytes and as the
  // bytes read whole, where a line taken is taken without a copy where it
  // can be.
  enum class From { File, Bytes, Whole };
  for (const From from : {From::File, From::Bytes, From::Whole}) {
    const bool memory = from != From::File;
    platform::TextInput in;
    if (from == From::Bytes) {
      in.open_bytes(whole.bytes());
    } else if (from == From::Whole) {
      in.open_bytes(whole);
    } else {
      FUZZ_CHECK(in.open("d"));
    }
    platform::LineRule rule(content);
    std::vector<char> buf(buf_size);
    std::string want;
    for (unsigned line = 0;; ++line) {
      const bool more = rule.read(buf_size, want);
      if (skips >> (line % 8) & 1) {
        FUZZ_CHECK(in.skip_line(buf) == more);
        if (!more) FUZZ_CHECK(buf[0] == 0);
      } else if (memory) {
        FUZZ_CHECK(in.take_line(buf) == std::string_view(want).substr(0, want.find('\0')));
      } else {
        std::size_t length = 0;
        FUZZ_CHECK(in.read_line(buf, length) == more);
        FUZZ_CHECK(std::string(buf.data(), want.size()) == want && buf[want.size()] == 0);
        FUZZ_CHECK(length == std::min(want.size(), want.find('\0')));
      }
      if (!more) break;
      FUZZ_CHECK(line <= content.size());  // every line read takes at least one byte
    }
  }
  return 0;
}
