// SPDX-License-Identifier: MIT
#include "platform/posix/keys.h"

#include <algorithm>
#include <cstdlib>

namespace platform {

namespace {

constexpr char kEscByte = 0x1b;

HostKey key(int scan, unsigned char ch) { return HostKey{HostKey::Kind::Key, KeyData(scan, ch)}; }

// The cursor key a final byte names, in normal ("ESC [") and application
// ("ESC O") mode alike.
std::optional<HostKey> cursor_key(char final) {
  switch (final) {
    case 'A':
      return key(kScanUp, 0);
    case 'B':
      return key(kScanDown, 0);
    case 'C':
      return key(kScanRight, 0);
    case 'D':
      return key(kScanLeft, 0);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<int> take_cursor_report(std::string& bytes) {
  for (std::size_t esc = bytes.find("\x1b["); esc != std::string::npos; esc = bytes.find("\x1b[", esc + 1)) {
    std::size_t i = esc + 2;
    auto digits = [&] {
      const std::size_t from = i;
      while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - from < 5) ++i;
      return i > from ? std::atoi(bytes.c_str() + from) : -1;
    };
    if (digits() < 0 || i >= bytes.size() || bytes[i] != ';') continue;
    ++i;
    const int col = digits();
    if (col < 0 || i >= bytes.size() || bytes[i] != 'R') continue;
    bytes.erase(esc, i + 1 - esc);
    return col;
  }
  return std::nullopt;
}

int KeyDecoder::esc_delay_from(const char* env) {
  if (!env || !*env) return kDefaultEscDelay;
  char* end = nullptr;
  const long ms = std::strtol(env, &end, 10);
  if (*end != '\0' || ms < 0) return kDefaultEscDelay;
  return static_cast<int>(std::min(ms, 10000L));
}

void KeyDecoder::feed(std::string_view bytes, Millis now) {
  if (bytes.empty()) return;
  // Keys typed after a pause are keys again, even where a sequence given
  // up never came to its end.
  if (skipping_ && now - last_time_ >= kSequenceLimit) skipping_ = false;
  if (pos_ > 0 && pos_ >= buf_.size() / 2) {  // what was taken goes, in one move
    buf_.erase(0, pos_);
    pos_ = 0;
  }
  if (held() == 0 && bytes[0] == kEscByte) esc_time_ = now;
  buf_.append(bytes);
  last_time_ = now;
}

std::optional<HostKey> KeyDecoder::peek(Millis now) {
  if (!head_) head_ = parse(now);
  return head_;
}

// Passes over the parameter and intermediate bytes of a control sequence
// given up, and its final byte; a byte that cannot belong to it ends it.
void KeyDecoder::skip_rest_of_sequence() {
  while (skipping_ && pos_ < buf_.size()) {
    const auto b = static_cast<unsigned char>(buf_[pos_]);
    if (b >= 0x20 && b <= 0x3f) {
      ++pos_;
    } else {
      if (b >= 0x40 && b <= 0x7e) ++pos_;
      skipping_ = false;
    }
  }
}

// Takes one key from the front of the bytes held when they make one.
std::optional<HostKey> KeyDecoder::parse(Millis now) {
  skip_rest_of_sequence();
  const std::string_view b = pending();
  if (b.empty()) return std::nullopt;
  auto take = [this](std::size_t n, HostKey k) {
    pos_ += n;
    if (pos_ < buf_.size() && buf_[pos_] == kEscByte) esc_time_ = last_time_;
    return k;
  };
  const auto b0 = static_cast<unsigned char>(b[0]);
  if (b0 != kEscByte) {
    if (b0 == '\r' || b0 == '\n') return take(1, key(kScanReturn, b0));
    if (b0 == 0x03) return take(1, HostKey{HostKey::Kind::Break, KeyData(kScanOther, b0)});
    if (b0 == 0x0c) return take(1, HostKey{HostKey::Kind::Redraw, KeyData(kScanOther, b0)});
    return take(1, key(kScanOther, b0));
  }

  if (b.size() == 1) {
    if (now - esc_time_ >= esc_delay_) return take(1, key(kScanEsc, kEscByte));
    return std::nullopt;
  }
  const char b1 = b[1];
  const bool stale = now - last_time_ >= std::max(kSequenceLimit, esc_delay_);
  if (b1 == 'O') {  // application mode cursor keys and keypad
    if (b.size() < 3) return stale ? std::optional(take(2, key(kScanOther, 'O'))) : std::nullopt;
    if (const auto cursor = cursor_key(b[2])) return take(3, *cursor);
    if (b[2] == 'M') return take(3, key(kScanReturn, '\r'));  // keypad Enter
    return take(3, key(kScanOther, static_cast<unsigned char>(b[2])));
  }
  if (b1 == '[') {  // a control sequence: parameters, then one final byte
    const std::size_t end = std::min(b.size(), kSequenceBytes);
    for (std::size_t i = 2; i < end; ++i) {
      const auto c = static_cast<unsigned char>(b[i]);
      if (c >= 0x40 && c <= 0x7e) {
        if (const auto cursor = cursor_key(static_cast<char>(c)); i == 2 && cursor) return take(3, *cursor);
        return take(i + 1, key(kScanOther, c));
      }
      if (c < 0x20 || c > 0x3f) return take(i, key(kScanOther, '['));  // broken off
    }
    if (end == kSequenceBytes) {  // too long to be a key
      skipping_ = true;
      return take(end, key(kScanOther, '['));
    }
    return stale ? std::optional(take(b.size(), key(kScanOther, '['))) : std::nullopt;
  }
  if (b1 == kEscByte) return take(1, key(kScanEsc, kEscByte));      // ESC, then another key
  return take(2, key(kScanOther, static_cast<unsigned char>(b1)));  // a key pressed with Alt
}

int KeyDecoder::wait_ms(Millis now) const {
  if (head_) return 0;
  const std::string_view b = pending();
  if (b.empty()) return -1;
  if (skipping_ || b[0] != kEscByte) return 0;
  if (b.size() == 1) return static_cast<int>(std::max<Millis>(0, esc_time_ + esc_delay_ - now));
  if (b[1] == 'O' && b.size() >= 3) return 0;
  if (b[1] != 'O' && b[1] != '[') return 0;
  if (b[1] == '[' && b.size() >= kSequenceBytes) return 0;
  const Millis until = last_time_ + std::max(kSequenceLimit, esc_delay_);
  return static_cast<int>(std::max<Millis>(0, until - now));
}

}  // namespace platform
