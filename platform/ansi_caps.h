// SPDX-License-Identifier: MIT
// The control strings of a plain ANSI terminal, for drawing the screen where
// no terminfo entry is read: in the tests and the fuzzing, whose stand-in
// terminals read exactly these, and on the Windows console, whose host reads
// them back into console calls.
#pragma once

#include "platform/render.h"

namespace platform {

TerminalCaps ansi_caps();

}  // namespace platform
