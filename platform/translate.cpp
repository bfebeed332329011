// SPDX-License-Identifier: MIT
#include "platform/translate.h"

#include <cstdint>
#include <optional>

#include "platform/charset.h"

namespace platform {

std::string fill(std::string_view format, std::initializer_list<std::string_view> texts) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t at = i + 1;
    std::size_t number = 0;
    while (at < format.size() && format[at] >= '0' && format[at] <= '9' && number < 100)
      number = number * 10 + static_cast<std::size_t>(format[at++] - '0');
    std::size_t which = next;
    if (number > 0 && at + 1 < format.size() && format[at] == '$' && format[at + 1] == 's') {
      which = number - 1;
      at += 2;
    } else if (format[i + 1] == 's') {
      at = i + 2;
      ++next;
    } else {
      out += c;  // not a place: the per cent sign as it stands
      continue;
    }
    if (which < texts.size()) out += *(texts.begin() + which);
    i = at - 1;
  }
  return out;
}

std::string local_text(std::string_view translated) {
  const std::string& charset = message_charset();
  bool ascii = true;
  for (const char c : translated) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii || charset == "UTF-8") return std::string(translated);
  const std::optional<std::string> there = thread_converter(charset).utf8_to_output(translated);
  return there ? *there : std::string(translated);
}

std::string local_reason(int error) { return local_text(reason_text(error)); }
std::string local_reason(const std::error_code& error) { return local_text(reason_text(error)); }

bool names_japanese(std::string_view setting) {
  // LANGUAGE lists languages parted by colons; the first one counts.
  setting = setting.substr(0, setting.find(':'));
  return setting == "ja" || setting.starts_with("ja_") || setting.starts_with("ja.") || setting.starts_with("ja@");
}

namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;

std::uint32_t read_le(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
  return v;
}

std::uint32_t swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

}  // namespace

unsigned MessageCatalog::word(unsigned at) const {
  const std::uint32_t v = read_le(bytes_, at);
  return swapped_ ? swap32(v) : v;
}

// The string of an entry of a table, without its closing NUL; empty where
// the table points outside the bytes or the string is not closed.
std::string_view MessageCatalog::entry(unsigned table, unsigned index) const {
  const std::size_t slot = table + std::size_t{index} * 8;
  if (slot + 8 > bytes_.size()) return {};
  const std::size_t length = word(static_cast<unsigned>(slot));
  const std::size_t offset = word(static_cast<unsigned>(slot + 4));
  if (offset >= bytes_.size() || length >= bytes_.size() - offset || bytes_[offset + length] != '\0') return {};
  return bytes_.substr(offset, length);
}

MessageCatalog::MessageCatalog(std::string_view bytes) : bytes_(bytes) {
  if (bytes.size() < 20) return;
  const std::uint32_t magic = read_le(bytes, 0);
  if (magic != kMagic && magic != kMagicSwapped) return;
  swapped_ = magic == kMagicSwapped;
  if (word(4) >> 16 != 0) return;  // a major revision this reader does not know
  const unsigned count = word(8);
  originals_ = word(12);
  translations_ = word(16);
  const std::size_t room = bytes.size();
  if (originals_ > room || translations_ > room || count > (room - originals_) / 8 ||
      count > (room - translations_) / 8)
    return;
  count_ = count;
}

const char* MessageCatalog::find(std::string_view english) const {
  // msgfmt sorts the originals by their bytes; a plural message's original
  // is its singular, a NUL, then its plural.
  unsigned low = 0, high = count_;
  while (low < high) {
    const unsigned mid = low + (high - low) / 2;
    std::string_view original = entry(originals_, mid);
    original = original.substr(0, original.find('\0'));
    const int order = original.compare(english);
    if (order == 0) {
      const std::string_view t = entry(translations_, mid);
      // An empty translation is none.
      return t.empty() ? nullptr : t.data();
    }
    if (order < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return nullptr;
}

}  // namespace platform
