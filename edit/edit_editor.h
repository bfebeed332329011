// SPDX-License-Identifier: MIT
// Which editor to start, and its command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace edit {

// The editor on a machine where none is set: one that a fresh install has.
#ifdef _WIN32
inline constexpr std::string_view kDefaultEditor = "notepad.exe";
#else
inline constexpr std::string_view kDefaultEditor = "vi";
#endif

// The editor setting: VISUAL, else EDITOR, else the default; an empty
// variable counts as not set.
std::string editor_setting(const char* visual, const char* editor);

// True for a setting that is more than a program's name: it holds white
// space, quotes or other characters a shell gives a meaning to. Such a
// setting is a shell command ("code --wait", "emacs -nw"), run by the shell
// with the files after it; any other setting is the program's name itself.
bool is_shell_command(std::string_view setting);

// True for the file name (without directory) of vi or one of its kind.
bool vi_family_name(std::string_view base);

// True when the setting's program is vi or one of its kind (vim, nvim) that
// opens several files in split windows with -O. The name is looked up along
// PATH and its links followed, so "vi" counts when it is vim and not when it
// is another vi. On Windows, where programs are not links, the program's
// own name tells (vim.exe, gvim.exe).
bool is_vi_family(std::string_view setting, const char* path);

// The command line that starts the setting on files. The file names are
// arguments of their own, never part of a shell command's text. On Windows
// the setting is split into words as a program's command line is split
// there (the program, then its arguments), and no shell runs it.
std::vector<std::string> editor_command(std::string_view setting, const std::vector<std::string>& files,
                                        bool split_windows);

}  // namespace edit
