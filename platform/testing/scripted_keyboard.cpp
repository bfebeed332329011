#include "platform/testing/scripted_keyboard.h"

namespace platform {

namespace {

// Key data as the keyboard service gives it: the scan code in the high byte.
// The low byte makes the data of a waiting ESC (scan code 0) non-zero, as
// the ESC character does on the real keyboard.
int key_data(int scan_code) { return (scan_code & 0xff) << 8 | (scan_code == kScanEsc ? 0x1b : 0x01); }

}  // namespace

int ScriptedKeyboard::next_key() {
  if (!keys_.empty()) return keys_.front();
  if (!ran_dry_) {
    ran_dry_ = true;
    if (on_dry) on_dry();
  }
  return kScanEsc;
}

int ScriptedKeyboard::pc98key(int function) {
  switch (function) {
    case 0: {
      const int data = next_key() << 8;
      if (!keys_.empty()) keys_.pop_front();
      return data;
    }
    case 1:
      return key_data(next_key());
    case 5:
      if (!keys_.empty()) keys_.pop_front();
      return 0;
    default:
      return 0;
  }
}

}  // namespace platform
