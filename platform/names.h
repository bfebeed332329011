// SPDX-License-Identifier: MIT
// File names as the system matches them.
#pragma once

#include <string_view>

namespace platform {

// The part of a name before its first full stop (the whole name without one).
std::string_view name_stem(std::string_view name);

// True when name matches a search pattern of '*' (any run of bytes), '?'
// (one byte) and literal bytes, letters compared without regard to case, as
// the directory search of the machines the data files come from compared
// them ("*.eds" finds A.EDS).
bool matches_pattern(std::string_view pattern, std::string_view name);

}  // namespace platform
