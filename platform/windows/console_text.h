// SPDX-License-Identifier: MIT
// UTF-8 text written to a console as UTF-16.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::windows {

bool is_console(HANDLE h);
// The UTF-16 of the characters of pending + text that are whole; the bytes
// of a character that text leaves unfinished stay in pending.
std::wstring take_whole(std::string& pending, std::string_view text);
// Writes the characters of pending + text that are whole; the bytes of a
// character that text leaves unfinished stay in pending for the next call.
bool write_console(HANDLE console, std::string& pending, std::string_view text);

}  // namespace platform::windows
