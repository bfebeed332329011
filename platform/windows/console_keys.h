// SPDX-License-Identifier: MIT
// Console key events turned into PC-98 key data. Kept apart from the console
// so that the mapping can be fed events directly.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"
#include "platform/native/terminal.h"

namespace platform::windows {

// The fields of a console key event that the mapping reads.
struct KeyEvent {
  bool down = true;
  std::uint16_t virtual_key = 0;  // VK_ code
  char16_t unicode = 0;           // the character the key gives, 0 for none
  bool alt = false;               // pressed with Alt
};

// The key an event stands for; none for a key let go and for the keys that
// only change others (Shift, Ctrl, Alt, the locks, the input method's own).
std::optional<HostKey> map_key(const KeyEvent& event);

}  // namespace platform::windows
