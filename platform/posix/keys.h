// SPDX-License-Identifier: MIT
// Bytes from the terminal turned into PC-98 key data: the scan code in the
// high byte, the character in the low byte. Kept apart from the terminal so
// that the mapping can be fed bytes and clock readings directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/native/terminal.h"

namespace platform {

// Takes the terminal's answer to a cursor position request (ESC [ row ; col
// R) out of bytes read from it, leaving the keys typed around it; returns
// the column, or none while no whole answer is there.
std::optional<int> take_cursor_report(std::string& bytes);

class KeyDecoder {
 public:
  using Millis = platform::Millis;

  // A lone ESC stands for the ESC key once this long has passed without a
  // byte after it.
  static constexpr int kDefaultEscDelay = 100;
  // A sequence begun but not finished is given up after this much silence,
  // as a key the system ignores (never as ESC).
  static constexpr int kSequenceLimit = 1000;
  // A control sequence longer than this is given up too, as one ignored
  // key; the rest of it, up to its final byte, is passed over as it comes.
  // Terminals send their keys in far fewer bytes.
  static constexpr std::size_t kSequenceBytes = 32;

  explicit KeyDecoder(int esc_delay_ms = kDefaultEscDelay) : esc_delay_(esc_delay_ms) {}

  // The ESC delay the user set in ESCDELAY (milliseconds), or the default.
  static int esc_delay_from(const char* env);

  void feed(std::string_view bytes, Millis now);
  // The next whole key, left in place; none while the bytes so far do not
  // yet make one.
  std::optional<HostKey> peek(Millis now);
  void pop() { head_.reset(); }
  // Milliseconds until the bytes held so far make a key by themselves, or
  // -1 when none are held.
  int wait_ms(Millis now) const;
  // How many bytes are held that make no key yet.
  std::size_t held() const { return buf_.size() - pos_; }

 private:
  std::optional<HostKey> parse(Millis now);
  std::string_view pending() const { return std::string_view(buf_).substr(pos_); }
  void skip_rest_of_sequence();

  int esc_delay_;
  std::string buf_;
  std::size_t pos_ = 0;   // where the bytes not yet taken begin in buf_
  bool skipping_ = false;  // inside a control sequence that was given up
  Millis esc_time_ = 0;   // when the ESC at the head of buf_ arrived
  Millis last_time_ = 0;  // when the last byte arrived
  std::optional<HostKey> head_;
};

}  // namespace platform
