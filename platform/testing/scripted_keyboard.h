// SPDX-License-Identifier: MIT
// A keyboard that plays back a script of scan codes. One that runs dry calls
// on_dry (tests make that a failure) and then answers ESC to every call, so
// that the program under test always comes to its end instead of hanging.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>

#include "platform/keyboard.h"

namespace platform {

// The key data a sense gives for a scripted scan code. Its character is
// never 0, so that a waiting ESC (scan code 0) is still a waiting key, as the
// ESC character makes it on the real keyboard.
KeyData sensed_key(int scan_code);

class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  ScriptedKeyboard(std::initializer_list<int> scan_codes) : keys_(scan_codes) {}

  void push(int scan_code) { keys_.push_back(scan_code); }
  bool empty() const { return keys_.empty(); }
  bool ran_dry() const { return ran_dry_; }
  std::function<void()> on_dry;

  // A wait gives the scan code alone, with no character.
  KeyData wait_key() override;
  KeyData sense_key() override;
  KeyData remove_key() override;

 private:
  int next_key();  // scan code at the head, or ESC once dry
  std::deque<int> keys_;
  bool ran_dry_ = false;
};

}  // namespace platform
