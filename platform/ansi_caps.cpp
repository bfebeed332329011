// SPDX-License-Identifier: MIT
#include "platform/ansi_caps.h"

#include <string>

namespace platform {

// Fills a TerminalCaps with fixed ANSI escape strings and two functions that build the cursor-move
// and foreground-colour sequences.
TerminalCaps ansi_caps() {
  TerminalCaps caps;
  caps.move = [](int row, int col) {
    // ANSI counts rows and columns from 1, so (0, 0) gives ESC[1;1H.
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
  };
  caps.foreground = [](int colour) { return "\x1b[3" + std::to_string(colour) + "m"; };
  caps.clear = "\x1b[H\x1b[2J";
  caps.reset = "\x1b[0m";
  caps.reverse = "\x1b[7m";
  caps.bell = "\a";
  caps.hide_cursor = "\x1b[?25l";
  caps.show_cursor = "\x1b[?25h";
  return caps;
}

}  // namespace platform
