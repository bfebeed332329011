// SPDX-License-Identifier: MIT
#include "edit/edit_editor.h"

#include "platform/edit_host.h"

namespace edit {

// Chooses the editor setting, tells whether its program is of the vim kind, and builds the
// argument list that starts it. Finding the program's name and splitting the setting into words
// are left to the host module.
std::string editor_setting(const char* visual, const char* editor) {
  if (visual && *visual) return visual;
  if (editor && *editor) return editor;
  return std::string(platform::edit_host::default_editor());
}

bool vi_family_name(std::string_view base) {
  for (std::string_view name : {"vim", "nvim", "gvim", "vimx", "view", "rvim", "rview", "vimdiff"})
    if (base == name) return true;
  // Takes suffixed names such as vim.basic, which the exact comparison above misses.
  return base.starts_with("vim.");
}

bool is_vi_family(std::string_view setting, const char* path) {
  return vi_family_name(platform::edit_host::editor_program_name(setting, path));
}

std::vector<std::string> editor_command(std::string_view setting, const std::vector<std::string>& files,
                                        bool split_windows) {
  std::vector<std::string> argv = platform::edit_host::editor_words(setting);
  // Placed before the files, so that it stands among the options.
  if (split_windows) argv.emplace_back("-O");
  argv.insert(argv.end(), files.begin(), files.end());
  return argv;
}

}  // namespace edit
