// SPDX-License-Identifier: MIT
// UTF-8 and UTF-16, the two forms a name or a text takes on Windows: the
// Win32 API takes UTF-16, the host names the system's services pass around
// are UTF-8 (as on Linux).
#pragma once

#include <string>
#include <string_view>

namespace platform::windows {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring widen(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace platform::windows
