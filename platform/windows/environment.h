// SPDX-License-Identifier: MIT
// The process's environment and where this program lives, as the Windows
// host reads them (in UTF-16, which holds every name and value).
#pragma once

#include <string>

namespace platform::windows {

// The value of an environment variable; empty when it is not set.
std::wstring environment(const wchar_t* name);

// The directory this program was started from; empty when it cannot be
// told.
std::wstring own_directory();

}  // namespace platform::windows
