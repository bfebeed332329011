// SPDX-License-Identifier: MIT
// Files by the names the system holds (Shift-JIS bytes). The host file system
// converts them to its own names at this boundary; tests may put an
// in-memory file system in its place.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Fills up to buf.size() bytes; returns the count, 0 at the end, -1 on error.
  virtual std::ptrdiff_t read(std::span<char> buf) = 0;
  // The file's size in bytes when it was opened, -1 when it is not known.
  virtual std::ptrdiff_t size() const { return -1; }
};

// A file written whole: the bytes given take the place of what the file
// held only when close() succeeds; until then, and after any failure, the
// old file stays as it was.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool write(std::string_view bytes) = 0;
  // Flushes and closes; false when the bytes did not all reach the file.
  virtual bool close() = 0;
  // Why the file was not written, in the host's words and naming the file;
  // empty when nothing went wrong or nothing is known.
  virtual std::string reason() const { return {}; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // nullptr when the file cannot be opened for reading.
  virtual std::unique_ptr<InputFile> open_read(std::string_view name) = 0;
  // A file to be written whole under name, created when missing and
  // replaced when present; nullptr when it cannot be.
  virtual std::unique_ptr<OutputFile> create(std::string_view name) = 0;
  // True when both names lead to one file: two hard links, or a symbolic
  // link and what it leads to.
  virtual bool same_file(std::string_view a, std::string_view b) { return a == b; }
};

}  // namespace platform
