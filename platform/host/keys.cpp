/*
 * Turns the bytes a terminal sends into keys. feed() appends bytes to buf_ and notes when they
 * came, peek() has parse() take one key off the front, and wait_ms() tells how long the bytes held
 * may still stay undecided. Time matters because a lone ESC byte may be the Esc key or the start
 * of a longer sequence. Cursor reports are cut out of a byte string separately, without touching
 * the decoder.
 */
#include "platform/host/keys.h"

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

// Cuts out the first complete report, ESC [ row ; column R, and returns its column: ESC [12;5R
// between "ab" and "c" gives 5 and leaves "abc". Without a complete one, bytes stays unchanged.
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

// An unset, empty, negative or not wholly numeric setting gives the default; 20000 is cut to
// 10000.
int KeyDecoder::esc_delay_from(const char* env) {
  if (!env || !*env) return kDefaultEscDelay;
  char* end = nullptr;
  const long ms = std::strtol(env, &end, 10);
  if (*end != '\0' || ms < 0) return kDefaultEscDelay;
  return static_cast<int>(std::min(ms, 10000L));
}

void KeyDecoder::feed(std::string_view bytes, Millis now) {
  if (bytes.empty()) return;
  if (buf_.empty() && bytes[0] == kEscByte) esc_time_ = now;
  buf_.append(bytes);
  last_time_ = now;
}

std::optional<HostKey> KeyDecoder::peek(Millis now) {
  // The key stays in head_, so a repeated peek returns the same one and uses up no more bytes.
  if (!head_) head_ = parse(now);
  return head_;
}

// Takes one key from the front of buf_ when the bytes there make one.
std::optional<HostKey> KeyDecoder::parse(Millis now) {
  if (buf_.empty()) return std::nullopt;
  auto take = [this](std::size_t n, HostKey k) {
    buf_.erase(0, n);
    // An ESC that was behind other bytes now leads; its wait counts from the last bytes fed.
    if (!buf_.empty() && buf_[0] == kEscByte) esc_time_ = last_time_;
    return k;
  };
  const auto b0 = static_cast<unsigned char>(buf_[0]);
  if (b0 != kEscByte) {
    if (b0 == '\r' || b0 == '\n') return take(1, key(kScanReturn, b0));
    if (b0 == 0x03) return take(1, HostKey{HostKey::Kind::Break, KeyData(kScanOther, b0)});
    if (b0 == 0x0c) return take(1, HostKey{HostKey::Kind::Redraw, KeyData(kScanOther, b0)});
    return take(1, key(kScanOther, b0));
  }

  if (buf_.size() == 1) {
    if (now - esc_time_ >= esc_delay_) return take(1, key(kScanEsc, kEscByte));
    return std::nullopt;
  }
  const char b1 = buf_[1];
  // An unfinished sequence is given up once no byte has come for the longer of the two limits.
  const bool stale = now - last_time_ >= std::max(kSequenceLimit, esc_delay_);
  if (b1 == 'O') {  // application mode cursor keys and keypad
    if (buf_.size() < 3) return stale ? std::optional(take(2, key(kScanOther, 'O'))) : std::nullopt;
    if (const auto cursor = cursor_key(buf_[2])) return take(3, *cursor);
    if (buf_[2] == 'M') return take(3, key(kScanReturn, '\r'));  // keypad Enter
    return take(3, key(kScanOther, static_cast<unsigned char>(buf_[2])));
  }
  if (b1 == '[') {  // a control sequence: parameters, then one final byte
    std::size_t i = 2;
    while (i < buf_.size()) {
      const auto b = static_cast<unsigned char>(buf_[i]);
      if (b >= 0x40 && b <= 0x7e) {
        // Only a sequence without parameters is a cursor key: ESC [ A is up, but ESC [1;5A gives
        // kScanOther with 'A'.
        if (const auto cursor = cursor_key(static_cast<char>(b)); i == 2 && cursor) return take(3, *cursor);
        return take(i + 1, key(kScanOther, b));
      }
      // The byte that breaks the sequence stays in buf_ and begins the next key.
      if (b < 0x20 || b > 0x3f) return take(i, key(kScanOther, '['));  // broken off
      ++i;
    }
    return stale ? std::optional(take(buf_.size(), key(kScanOther, '['))) : std::nullopt;
  }
  if (b1 == kEscByte) return take(1, key(kScanEsc, kEscByte));      // ESC, then another key
  return take(2, key(kScanOther, static_cast<unsigned char>(b1)));  // a key pressed with Alt
}

// Gives -1 with no bytes held, 0 when a key can be had now, else the milliseconds left: ESC at
// 1000 with a delay of 50 leaves 20 at 1030. The final byte of an ESC [ sequence is not looked for
// here, so peek() goes first.
int KeyDecoder::wait_ms(Millis now) const {
  if (head_) return 0;
  if (buf_.empty()) return -1;
  if (buf_[0] != kEscByte) return 0;
  if (buf_.size() == 1) return static_cast<int>(std::max<Millis>(0, esc_time_ + esc_delay_ - now));
  if (buf_[1] == 'O' && buf_.size() >= 3) return 0;
  if (buf_[1] != 'O' && buf_[1] != '[') return 0;
  const Millis until = last_time_ + std::max(kSequenceLimit, esc_delay_);
  return static_cast<int>(std::max<Millis>(0, until - now));
}

}  // namespace platform
