// SPDX-License-Identifier: MIT
// The terminal's description as the terminfo database gives it for TERM:
// the control strings the renderer draws with, what the terminal can show,
// and the strings that enter and leave the full screen. This is the one
// part of the program that reads that database.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/render.h"

namespace platform {

struct TerminalDescription {
  TerminalFacts facts;
  TerminalCaps caps;
  std::string enter, leave;      // around the full-screen mode
  std::string position_request;  // asks where the cursor stands; empty when none is known
};

// Reads the description for TERM. None, with the reason in error, when the
// terminal cannot show the screen (TERM unset, dumb or unknown, or no way
// to place the cursor).
std::optional<TerminalDescription> read_description(const std::string& charset, std::string& error);

// A terminfo control string without its delays ("$<5>", "$<2*/>"): they are
// for the terminfo output routine to turn into waits or pad bytes, and
// written as they stand they show on the screen as text.
std::string without_delays(std::string_view control);

}  // namespace platform
