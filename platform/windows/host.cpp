// SPDX-License-Identifier: MIT
// The Windows host's part of the session: the console window as the PC-98
// screen and keyboard.
#include <windows.h>

#include "platform/host_session.h"
#include "platform/translate.h"
#include "platform/windows/console.h"

namespace platform {

std::unique_ptr<Terminal> open_terminal(std::string& error) { return ConsoleTerminal::open(error); }

// True when standard error writes to the console the screen is on.
bool stderr_on_screen() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

// The console's control handler writes the messages held back whenever it
// ends the program.
void release_held_errors_when_ended() {}

std::string_view screen_needs() {
  return _("eck needs a console window of at least 80 x 24 whose font shows Japanese\n"
           "(MS Gothic, for instance: the window's properties, Font).\n");
}

}  // namespace platform
