// SPDX-License-Identifier: MIT
#include "platform/testing/scripted_keyboard.h"

namespace platform {

// Plays queued scan codes: waiting and removing take the head, sensing leaves it there.
KeyData sensed_key(int scan_code) { return KeyData(scan_code, scan_code == kScanEsc ? 0x1b : 0x01); }

int ScriptedKeyboard::next_key() {
  if (!keys_.empty()) return keys_.front();
  if (!ran_dry_) {
    // Set before the call, so on_dry runs once even if it reads keys itself.
    ran_dry_ = true;
    if (on_dry) on_dry();
  }
  return kScanEsc;
}

KeyData ScriptedKeyboard::wait_key() {
  const KeyData data(next_key(), 0);
  if (!keys_.empty()) keys_.pop_front();
  return data;
}

KeyData ScriptedKeyboard::sense_key() { return sensed_key(next_key()); }

KeyData ScriptedKeyboard::remove_key() {
  // An empty script gives a default KeyData here, without calling on_dry.
  if (keys_.empty()) return {};
  const KeyData data = sensed_key(keys_.front());
  keys_.pop_front();
  return data;
}

}  // namespace platform
