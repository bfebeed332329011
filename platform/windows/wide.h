// SPDX-License-Identifier: MIT
// UTF-8 and UTF-16, the two forms a name or a text takes on Windows: the
// Win32 API takes UTF-16, the host names the system's services pass around
// are UTF-8 (as on Linux).
#pragma once

#include <string>
#include <string_view>

namespace platform::windows {

// A name of NTFS may hold a surrogate without its other half, which no
// UTF-8 spells: such a one is carried in the three bytes a code point of its
// number would take (ED A0 80 to ED BF BF), and turned back into itself, so
// that a name read from a directory always opens the same file again. Any
// other bytes that are not UTF-8 become U+FFFD, one for each broken
// sequence.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace platform::windows
