// SPDX-License-Identifier: MIT
#include "platform/textfile.h"

#include <algorithm>
#include <cstring>

#include "platform/services.h"

namespace platform {

namespace {

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int digit_value(int c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  return d < base ? d : -1;
}

// Cuts a chunk at its first 0x1A, which ends the file.
std::size_t cut_at_end_mark(const char* data, std::size_t n, bool& hit_end_mark) {
  if (const void* eof = std::memchr(data, 0x1A, n)) {
    hit_end_mark = true;
    return static_cast<std::size_t>(static_cast<const char*>(eof) - data);
  }
  return n;
}

}  // namespace

bool TextInput::open(std::string_view name) {
  close();
  FileSystem* files = services().files;
  if (!files) return false;
  file_ = files->open_read(name);
  if (!file_) return false;
  if (!chunk_) chunk_ = std::make_unique_for_overwrite<char[]>(kChunk);
  buf_ = chunk_.get();
  return true;
}

void TextInput::open_bytes(std::span<const char> bytes) {
  close();
  in_memory_ = true;
  buf_ = bytes.data();
  len_ = bytes.empty() ? 0 : cut_at_end_mark(bytes.data(), bytes.size(), at_end_);
  at_end_ = true;  // nothing comes after these bytes
}

void TextInput::open_bytes(const FileBytes& bytes) {
  close();
  in_memory_ = true;
  buf_ = bytes.bytes().data();
  len_ = bytes.text_size();
  at_end_ = true;
  next_zero_ = bytes.first_zero();
}

void TextInput::close() {
  file_.reset();
  in_memory_ = false;
  pos_ = len_ = 0;
  next_read_ = kFirstRead;
  at_end_ = false;
  next_cr_ = next_zero_ = kUnknown;
}

bool TextInput::refill() {
  while (pos_ == len_) {
    if (at_end_ || !file_) return false;
    const std::size_t want = next_read_;
    next_read_ = std::min(next_read_ * 2, kChunk);
    std::ptrdiff_t got = file_->read({chunk_.get(), want});
    pos_ = len_ = 0;
    if (got <= 0) {  // the end, or a read error: nothing more can be read
      at_end_ = true;
      return false;
    }
    buf_ = chunk_.get();
    len_ = cut_at_end_mark(buf_, std::min(static_cast<std::size_t>(got), want), at_end_);
    next_cr_ = next_zero_ = kUnknown;
  }
  return true;
}

std::size_t TextInput::next(char c, std::size_t from, std::size_t& found) {
  if (found == kUnknown || found < from) {
    const void* hit = std::memchr(buf_ + from, c, len_ - from);
    found = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - buf_) : len_;
  }
  return found;
}

int TextInput::peek() {
  // Carriage returns are no part of the text.
  while (fill()) {
    if (buf_[pos_] != '\r') return static_cast<unsigned char>(buf_[pos_]);
    ++pos_;
  }
  return -1;
}

void TextInput::skip_space() {
  while (is_space(peek())) ++pos_;
}

bool TextInput::read_line(std::span<char> buf) {
  std::size_t length = 0;
  return read_line(buf, length);
}

bool TextInput::read_line(std::span<char> buf, std::size_t& length) {
  length = 0;
  if (buf.empty()) return false;
  if (peek() < 0) {
    buf[0] = 0;
    return false;
  }
  // Bytes up to the line feed are taken, carriage returns left out, until
  // the buffer is full. The line feed ends the line only when it is reached
  // with room left: a line that fills the buffer leaves it for the next
  // read. Each step looks at no more bytes than there is room for, so a
  // line feed found in them is always reached with room left; a step that
  // left out carriage returns has room for more and takes the next step.
  char* out = buf.data();
  char* const out_end = buf.data() + (buf.size() - 1);
  bool zero = false;  // a zero byte was taken
  while (out < out_end && fill()) {
    const char* const base = buf_;
    const std::size_t n = std::min(len_ - pos_, static_cast<std::size_t>(out_end - out));
    const auto* nl = static_cast<const char*>(std::memchr(base + pos_, '\n', n));
    const std::size_t stop = nl ? static_cast<std::size_t>(nl - base) : pos_ + n;
    zero = zero || next(0, pos_, next_zero_) < stop;
    for (std::size_t at = pos_; at < stop;) {
      const std::size_t cr = std::min(next('\r', at, next_cr_), stop);
      std::memcpy(out, base + at, cr - at);
      out += cr - at;
      at = cr + 1;
    }
    pos_ = nl ? stop + 1 : stop;
    if (nl) break;
  }
  const auto stored = static_cast<std::size_t>(out - buf.data());
  buf[stored] = 0;
  // The text ends at its first zero byte, should the line hold one.
  length = zero ? std::strlen(buf.data()) : stored;
  return true;
}

bool TextInput::skip_line(std::span<char> buf) {
  // Most lines end well within the bytes at hand: the line feed is found
  // before as many bytes as the buffer holds, so the line fits whatever
  // carriage returns it has. Any other line is read as read_line reads it.
  if (buf.size() > 1 && pos_ < len_) {
    const char* const p = buf_ + pos_;
    const std::size_t n = std::min(len_ - pos_, buf.size() - 1);
    if (const void* nl = std::memchr(p, '\n', n)) {
      pos_ = static_cast<std::size_t>(static_cast<const char*>(nl) + 1 - buf_);
      return true;
    }
  }
  return read_line(buf);
}

std::string_view TextInput::take_line(std::span<char> buf) {
  // In memory a line that ends within the room of buf is its bytes as they
  // stand, once its line end has lost its carriage return, if it has one:
  // a carriage return elsewhere or a zero byte makes the stored text differ
  // from the bytes, and the line is read as read_line reads it.
  if (in_memory_ && buf.size() > 1 && pos_ < len_) {
    const char* const p = buf_ + pos_;
    const std::size_t n = std::min(len_ - pos_, buf.size() - 1);
    if (const void* hit = std::memchr(p, '\n', n)) {
      const auto nl = static_cast<std::size_t>(static_cast<const char*>(hit) - buf_);
      std::size_t end = nl;
      if (end > pos_ && buf_[end - 1] == '\r') --end;
      if (next('\r', pos_, next_cr_) >= end && next(0, pos_, next_zero_) >= end) {
        const std::string_view text(p, end - pos_);
        pos_ = nl + 1;
        return text;
      }
    }
  }
  std::size_t length = 0;
  read_line(buf, length);
  return {buf.data(), length};
}

std::size_t TextInput::read_word(std::span<char> buf) {
  skip_space();
  std::size_t length = 0;
  const std::size_t room = buf.empty() ? 0 : buf.size() - 1;
  for (int c = peek(); c >= 0 && !is_space(c); c = peek()) {
    if (length < room) buf[length] = static_cast<char>(c);
    ++length;
    ++pos_;
  }
  if (!buf.empty()) buf[std::min(length, room)] = 0;
  return length;
}

bool TextInput::read_int(std::int32_t& value, int base) {
  skip_space();
  int c = peek();
  bool negative = false;
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++pos_;
    c = peek();
  }
  bool any_digit = false;
  if (base == 0) {
    base = 10;
    if (c == '0') {
      any_digit = true;
      ++pos_;
      c = peek();
      base = 8;
      if (c == 'x' || c == 'X') {
        base = 16;
        ++pos_;
        c = peek();
      }
    }
  }
  std::uint32_t v = 0;  // unsigned, so that a long number wraps as 32 bits do
  for (int d = digit_value(c, base); d >= 0; d = digit_value(c, base)) {
    v = v * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
    any_digit = true;
    ++pos_;
    c = peek();
  }
  if (!any_digit) return false;
  value = static_cast<std::int32_t>(negative ? 0u - v : v);
  return true;
}

void FileBytes::assign(std::span<const char> bytes) {
  if (bytes.size() > capacity_) {
    data_ = std::make_unique_for_overwrite<char[]>(bytes.size());
    capacity_ = bytes.size();
  }
  if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
  size_ = bytes.size();
  survey();
}

void FileBytes::survey() {
  bool end_mark = false;
  text_size_ = size_ == 0 ? 0 : cut_at_end_mark(data_.get(), size_, end_mark);
  const void* zero = text_size_ == 0 ? nullptr : std::memchr(data_.get(), 0, text_size_);
  first_zero_ = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - data_.get()) : text_size_;
}

FileBytes::Load FileBytes::load(std::string_view name, std::size_t bound) {
  const Load loaded = read_whole(name, bound);
  survey();
  return loaded;
}

FileBytes::Load FileBytes::read_whole(std::string_view name, std::size_t bound) {
  size_ = 0;
  FileSystem* files = services().files;
  std::unique_ptr<InputFile> in = files ? files->open_read(name) : nullptr;
  if (!in) return Load::Unopened;
  // Room for one byte more than the file holds, so that the read that
  // fills the file's bytes shows that it ended, and the next one says so.
  // A file of unknown size is read in growing pieces.
  const std::ptrdiff_t known = in->size();
  if (known > static_cast<std::ptrdiff_t>(bound)) return Load::TooLarge;
  std::size_t want =
      known >= 0 ? static_cast<std::size_t>(known) + 1 : std::min<std::size_t>(bound + 1, 64 * 1024);
  for (;;) {
    if (want > capacity_) {
      // Kept bytes need not survive: the storage is grown only before the
      // first read of a file or when the file outgrows its stated size.
      auto grown = std::make_unique_for_overwrite<char[]>(want);
      if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
      data_ = std::move(grown);
      capacity_ = want;
    }
    const std::ptrdiff_t got = in->read({data_.get() + size_, want - size_});
    if (got < 0) {
      size_ = 0;
      return Load::Failed;
    }
    if (got == 0) return Load::Read;
    size_ += static_cast<std::size_t>(got);
    if (size_ > bound) {
      size_ = 0;
      return Load::TooLarge;
    }
    if (size_ == want) want = std::min(want * 2, bound + 1);
  }
}

}  // namespace platform
