// SPDX-License-Identifier: MIT
// The directories the Windows host holds open, by number, in place of the
// descriptors the *at calls take on Linux: a name inside one is its path
// joined to the name. AT_FDCWD stands for the current directory.
#pragma once

#include <string>
#include <string_view>

namespace platform::windows {

// Numbers a directory by its full path; the number stays valid until let go.
int hold_directory(std::wstring full_path);
void let_go_directory(int dir);

// The Win32 path of a host name (UTF-8) inside a directory held by number.
std::wstring path_in(int dir, std::string_view host_name);

}  // namespace platform::windows
