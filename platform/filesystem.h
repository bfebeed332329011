// Files by the names the system holds (Shift-JIS bytes). The host file system
// converts them to its own names at this boundary; tests may put an
// in-memory file system in its place.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

namespace platform {

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Fills up to buf.size() bytes; returns the count, 0 at the end, -1 on error.
  virtual std::ptrdiff_t read(std::span<char> buf) = 0;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual bool write(std::string_view bytes) = 0;
  // Flushes and closes; false when the bytes did not all reach the file.
  virtual bool close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // nullptr when the file cannot be opened for reading.
  virtual std::unique_ptr<InputFile> open_read(std::string_view name) = 0;
  // Created when missing, emptied when present; nullptr when it cannot be.
  virtual std::unique_ptr<OutputFile> create(std::string_view name) = 0;
};

}  // namespace platform
