// SPDX-License-Identifier: MIT
// Which editor to start, and its command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace edit {

// The editor setting: VISUAL, else EDITOR, else the host's default (one
// that a fresh install has); an empty variable counts as not set.
std::string editor_setting(const char* visual, const char* editor);

// True for the file name (without directory) of vi or one of its kind.
bool vi_family_name(std::string_view base);

// True when the setting's program is vi or one of its kind (vim, nvim) that
// opens several files in split windows with -O. The name is looked up along
// PATH and its links followed, so "vi" counts when it is vim and not when it
// is another vi. On Windows, where programs are not links, the program's
// own name tells (vim.exe, gvim.exe).
bool is_vi_family(std::string_view setting, const char* path);

// The command line that starts the setting on files: the setting's words as
// the host takes them (platform/edit_host.h), then the files. The file
// names are arguments of their own, never part of a shell command's text.
std::vector<std::string> editor_command(std::string_view setting, const std::vector<std::string>& files,
                                        bool split_windows);

}  // namespace edit
