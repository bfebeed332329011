// SPDX-License-Identifier: MIT
// A file read in text mode: every carriage return is dropped and a byte 0x1A
// ends the file. Lines, words and numbers are read from it as the data
// files and the settings file need them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/filesystem.h"

namespace platform {

class FileBytes;

class TextInput {
 public:
  TextInput() = default;
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // Opens the named file through the installed file system; false when it
  // cannot be opened. An open file is closed first.
  bool open(std::string_view name);
  // Reads bytes held in memory as the file holding them reads: the same
  // lines, words and numbers. The bytes stay where they are, and must stay
  // there while they are read.
  void open_bytes(std::span<const char> bytes);
  // The same for a file's bytes read whole: where its text ends and where
  // its first zero byte is were found once, when they were read, and are
  // not looked for again by each reader of them.
  void open_bytes(const FileBytes& bytes);
  bool is_open() const { return file_ != nullptr || in_memory_; }
  void close();

  // Reads one line into buf: bytes up to the next line feed (taken, not
  // stored), at most buf.size() - 1 of them, then a zero byte. When the
  // limit is reached first the rest of the line is left for the next read.
  // A line feed at the very end of the file begins no further line. At the
  // end of the file the empty text is stored and false returned.
  bool read_line(std::span<char> buf);
  // The same, and length is the length of the text stored: the bytes up to
  // the first zero byte the line holds, or all of them.
  bool read_line(std::span<char> buf, std::size_t& length);
  // Takes one line as read_line(buf) takes it, and so reports the end the
  // same way, without storing it where it can: buf is left holding what it
  // held or the line, and the empty text at the end.
  bool skip_line(std::span<char> buf);
  // Takes one line as read_line(buf, length) takes it and returns its text
  // (length bytes). A line read from memory that holds neither a carriage
  // return nor a zero byte is not copied: the text is a view of the bytes
  // themselves, valid while they are, and buf is left as it was. Any other
  // line is stored in buf as read_line stores it, and the text is a view of
  // buf. At the end the empty text is stored in buf and returned.
  std::string_view take_line(std::span<char> buf);

  // Skips white space (blank, tab, line feed, vertical tab, form feed,
  // carriage return), then takes the following run of other bytes. At most
  // buf.size() - 1 bytes are stored, then a zero byte; the rest of a longer
  // word is passed over. Returns the whole word's length, 0 when there was
  // none (the empty text is stored then).
  std::size_t read_word(std::span<char> buf);

  // Skips white space and reads an integer as C's formatted input does:
  // an optional sign, then with base 0 either 0x/0X and hexadecimal digits,
  // or 0 and octal digits, or decimal digits; with base 10 decimal digits
  // only. Reading stops at the first byte that cannot belong to the number;
  // the value is worked out in 32 bits (wrapping). False, with value
  // untouched, when no digit could be read.
  bool read_int(std::int32_t& value, int base);

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  // The first read of a file is small: most passes take only its first few
  // lines. Each further read doubles, up to a whole chunk.
  static constexpr std::size_t kFirstRead = 4 * 1024;

  // Makes bytes available at pos_ when there are any left; false at the end.
  bool fill() { return pos_ < len_ || refill(); }
  bool refill();  // reads on once every byte at hand is taken
  int peek();     // next byte in text mode, or -1 at the end
  // The position in buf_ of the first byte c at or after from, len_ when
  // there is none. found keeps the answer for the bytes at hand: most lines
  // hold no carriage return but the one before their line feed, and no zero
  // byte at all, and the search for one then need not be made again.
  std::size_t next(char c, std::size_t from, std::size_t& found);
  void skip_space();

  std::unique_ptr<InputFile> file_;
  bool in_memory_ = false;  // reading the bytes given to open_bytes
  // The chunk a file is read into.
  std::unique_ptr<char[]> chunk_;
  // The bytes at hand, in the chunk or in memory, with nothing from a 0x1A
  // on; those from pos_ to len_ are not taken yet. Carriage returns are
  // still among them: every read passes over them as it takes its bytes, so
  // only the bytes a pass really takes are looked at.
  const char* buf_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::size_t next_read_ = kFirstRead;
  bool at_end_ = false;  // nothing more comes from the file
  static constexpr std::size_t kUnknown = SIZE_MAX;
  std::size_t next_cr_ = kUnknown;    // the next carriage return, see next()
  std::size_t next_zero_ = kUnknown;  // the next zero byte
};

// A file's bytes read whole, with one open and as few reads as its size
// allows, for a reader that goes over them more than once. The storage is
// kept from one file to the next, so that a reader of many files allocates
// it once.
class FileBytes {
 public:
  // The largest file held in memory. A data file holds at most 3,015 lines
  // of 239 bytes with their line ends, about 730 KB; a larger file cannot
  // be a complete data file and is read piece by piece, so that a file of
  // any size is checked in little memory.
  static constexpr std::size_t kBound = 1024 * 1024;

  enum class Load {
    Read,      // bytes() holds the whole file
    TooLarge,  // the file holds more than bound bytes; bytes() is empty
    Unopened,  // the file cannot be opened
    Failed,    // a read failed; bytes() is empty
  };
  // Reads the named file through the installed file system.
  Load load(std::string_view name, std::size_t bound = kBound);
  // Holds a copy of these bytes as a file's, whatever their size.
  void assign(std::span<const char> bytes);
  std::span<const char> bytes() const { return {data_.get(), size_}; }
  // How many of the bytes are text: those before the first 0x1A, which
  // ends the file.
  std::size_t text_size() const { return text_size_; }
  // Where the first zero byte of the text is; text_size() when it has none.
  std::size_t first_zero() const { return first_zero_; }

 private:
  // load() but for the survey; bytes() is empty unless the file was read.
  Load read_whole(std::string_view name, std::size_t bound);
  // Finds the end of the text and its first zero byte in the bytes held.
  void survey();

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t text_size_ = 0;
  std::size_t first_zero_ = 0;
};

}  // namespace platform
