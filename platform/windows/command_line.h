// SPDX-License-Identifier: MIT
// Starting a program on Windows: the command line that hands it its
// arguments whole, and the program file that a name along PATH stands for.
// Plain functions on UTF-16 text, so that they can be tried without
// starting anything.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform::windows {

// The command line that the program's start-up code (CommandLineToArgvW and
// the C runtime, which split alike) splits back into exactly args: args[0]
// as the program name, which is quoted whole and holds no '"' (no Windows
// file name does), every other argument quoted where it holds a blank or a
// '"', with the backslashes before a quote doubled. Nothing here is special
// to cmd.exe; the line is never given to it.
std::wstring command_line(std::span<const std::wstring> args);

// True when Windows would run the file through the batch interpreter
// (.bat, .cmd, in any case, and with the trailing full stops and blanks that
// Windows drops from a name); that interpreter reads its arguments again by
// its own rules, so no quoting keeps them whole.
bool runs_as_batch(std::wstring_view program);

// The program file for a name: a name with a directory part is taken as it
// is, any other is looked for in the directories of path (';'-separated,
// each perhaps in quotes), in order, and never in the current directory
// unless path names it. A name without an extension has ".exe" added.
// exists tells whether an ordinary file is at a path.
std::optional<std::wstring> find_program(std::wstring_view program, std::wstring_view path,
                                         const std::function<bool(const std::wstring&)>& exists);

}  // namespace platform::windows
