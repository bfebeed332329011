// SPDX-License-Identifier: MIT
#include "edit/edit_editor.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#endif

namespace edit {

std::string editor_setting(const char* visual, const char* editor) {
  if (visual && *visual) return visual;
  if (editor && *editor) return editor;
  return std::string(kDefaultEditor);
}

bool is_shell_command(std::string_view setting) {
  return setting.find_first_of("|&;<>()$`\\\"' \t\n*?[#~=%") != std::string_view::npos;
}

bool vi_family_name(std::string_view base) {
  for (std::string_view name : {"vim", "nvim", "gvim", "vimx", "view", "rvim", "rview", "vimdiff"})
    if (base == name) return true;
  return base.starts_with("vim.");
}

#ifndef _WIN32
namespace {

// The file that name starts: a name with a slash as it is, any other the
// first executable of that name along path.
std::string find_program(const std::string& name, const char* path) {
  if (name.find('/') != std::string::npos) return name;
  std::string_view dirs = path ? path : "";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace

bool is_vi_family(std::string_view setting, const char* path) {
  const std::size_t start = setting.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return false;
  const std::size_t stop = setting.find_first_of(" \t\n", start);
  const std::string word(setting.substr(start, stop == std::string_view::npos ? stop : stop - start));
  const std::string program = find_program(word, path);
  if (program.empty()) return false;
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(program.c_str(), nullptr), &std::free);
  std::string_view target = real ? std::string_view(real.get()) : std::string_view(program);
  const std::size_t slash = target.rfind('/');
  return vi_family_name(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

std::vector<std::string> editor_command(std::string_view setting, const std::vector<std::string>& files,
                                        bool split_windows) {
  std::vector<std::string> argv;
  if (is_shell_command(setting)) {
    // As git runs its editor setting: the shell gets the setting with "$@"
    // after it, the setting again as $0, and the files as $1, $2 ...
    argv = {"/bin/sh", "-c", std::string(setting) + " \"$@\"", std::string(setting)};
  } else {
    argv = {std::string(setting)};
  }
  if (split_windows) argv.emplace_back("-O");
  argv.insert(argv.end(), files.begin(), files.end());
  return argv;
}
#endif

}  // namespace edit
