// A keyboard that plays back a script of scan codes. One that runs dry calls
// on_dry (tests make that a failure) and then answers ESC to every call, so
// that the program under test always comes to its end instead of hanging.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>

#include "platform/keyboard.h"

namespace platform {

class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  ScriptedKeyboard(std::initializer_list<int> scan_codes) : keys_(scan_codes) {}

  void push(int scan_code) { keys_.push_back(scan_code); }
  bool empty() const { return keys_.empty(); }
  bool ran_dry() const { return ran_dry_; }
  std::function<void()> on_dry;

  int pc98key(int function) override;
  int getcbrk() override { return cbrk_; }
  void setcbrk(int state) override { cbrk_ = state; }

 private:
  int next_key();  // scan code at the head, or ESC once dry
  std::deque<int> keys_;
  bool ran_dry_ = false;
  int cbrk_ = 0;
};

}  // namespace platform
