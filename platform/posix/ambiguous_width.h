// SPDX-License-Identifier: MIT
// Whether the terminal draws glyphs of ambiguous width (box drawing, "★")
// one column wide or two: the terminal is asked where its cursor stands
// after one such glyph, and the locale decides where it does not answer.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/posix/keys.h"
#include "platform/posix/terminfo.h"

namespace platform {

// True when the terminal draws them two columns wide. Writes the probe
// through emit at the top left of the screen; keys typed while the answer
// is awaited go to keys.
bool ambiguous_wide(const TerminalDescription& terminal, const std::function<void(std::string_view)>& emit,
                    KeyDecoder& keys);

}  // namespace platform
