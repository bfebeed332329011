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
  if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(kChunk);
  return true;
}

void TextInput::close() {
  file_.reset();
  pos_ = len_ = 0;
  next_read_ = kFirstRead;
  at_end_ = false;
}

bool TextInput::fill() {
  while (pos_ == len_) {
    if (at_end_ || !file_) return false;
    const std::size_t want = next_read_;
    next_read_ = std::min(next_read_ * 2, kChunk);
    std::ptrdiff_t got = file_->read({buf_.get(), want});
    pos_ = len_ = 0;
    if (got <= 0) {  // the end, or a read error: nothing more can be read
      at_end_ = true;
      return false;
    }
    len_ = cut_at_end_mark(buf_.get(), std::min(static_cast<std::size_t>(got), want), at_end_);
  }
  return true;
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
  if (buf.empty()) return false;
  if (peek() < 0) {
    buf[0] = 0;
    return false;
  }
  // Bytes up to the line feed are taken, carriage returns passed over,
  // until the buffer is full. The line feed ends the line only when it is
  // reached with room left: a line that fills the buffer leaves it for the
  // next read.
  char* out = buf.data();
  char* const out_end = buf.data() + (buf.size() - 1);
  while (out < out_end && fill()) {
    const char* p = buf_.get() + pos_;
    const char* const end = buf_.get() + len_;
    while (p < end && out < out_end && *p != '\n') {
      const char c = *p++;
      if (c != '\r') *out++ = c;
    }
    if (p < end && *p == '\n' && out < out_end) {
      pos_ = static_cast<std::size_t>(p + 1 - buf_.get());
      break;
    }
    pos_ = static_cast<std::size_t>(p - buf_.get());
  }
  const auto stored = static_cast<std::size_t>(out - buf.data());
  buf[stored] = 0;
  return true;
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

}  // namespace platform
