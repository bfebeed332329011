// SPDX-License-Identifier: MIT
// Text for the user on the standard streams.
#pragma once

#include <cstdio>
#include <string_view>

namespace platform {

// Writes UTF-8 text to a C stream, whole: to a console on Windows as
// UTF-16 through the console's own call (a console fed UTF-8 a byte or a
// buffer at a time may split characters); elsewhere as the bytes they are.
// False when the stream could not take it all.
bool write_text(std::FILE* stream, std::string_view text);

}  // namespace platform
