// SPDX-License-Identifier: MIT
// The keyboard calls of the system go to the keyboard installed for the
// calling thread; with none installed they do nothing and give no key.
#include "platform/keyboard.h"

#include "platform/services.h"

namespace platform {

KeyData pc98key(int function) {
  Keyboard* keyboard = services().keyboard;
  if (!keyboard) return {};
  switch (function) {
    case 0:
      return keyboard->wait_key();
    case 1:
      return keyboard->sense_key();
    case 5:
      return keyboard->remove_key();
    default:
      return {};
  }
}
int getcbrk() { return services().keyboard ? services().keyboard->break_checking() : 0; }
void setcbrk(int state) {
  if (services().keyboard) services().keyboard->set_break_checking(state);
}

}  // namespace platform
