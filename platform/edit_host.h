// SPDX-License-Identifier: MIT
// What the editor bridge (eck-edit) asks of the host it runs on: reading and
// making files, its private directory of working copies, a file kept beside
// another, the run's surroundings, and the editor's program and words.
// Everything else of a session is the same on every host, and lives with
// the bridge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/safe_write.h"

namespace platform::edit_host {

// What joins a directory's name and a file's in the paths eck-edit makes.
char path_separator();

// The whole content of a file; the errno value of a failure, or ENOENT for
// a file that is not there. follow: a link at the name is read through.
int read_file(const std::string& name, bool follow, std::string& out);

// A new file holding bytes, made only where no file was; writable false
// makes it read-only. No one but the user may read it. 0, or the errno
// value of the failure.
int write_new(const std::string& path, std::string_view bytes, bool writable);

// A new directory readable by the user alone, under base (or, where the host
// has one temporary directory of the user's own, under that); empty, with
// errno set, when none could be made. beside_file: base is the directory of
// a data file, where the directory is made hidden; a host whose directories
// there cannot be made the user's alone makes none.
std::string make_private_directory(const std::string& base, bool beside_file = false);

// The bytes the user may still write on the file system that holds path;
// nothing when the host cannot tell.
std::optional<std::uint64_t> free_space(const std::string& path);

// A directory inside the private one, for a second copy of the same name.
bool make_directory(const std::string& path);

// A new empty file whose name begins with prefix, for a file's old text;
// empty, with errno set, when none could be made. A name that would be too
// long for the file system is made from a shorter part of the prefix's
// last component.
std::string make_keeping_file(const std::string& prefix);

// Removes a file, a read-only one too (a copy made read-only); nothing is
// said when it cannot be removed.
void remove_file(const std::string& path);

// True when name is a link (facts taken without following it).
bool is_link(const std::string& name, const platform::FileFacts& facts);

// True when the user may change the file.
bool may_write(const std::string& name, const platform::FileFacts& facts);

// The run's surroundings: an environment variable (empty when not set), the
// directory the working copies go under, the character set of the
// terminal's text, and whether a user is there to answer.
std::string environment(const char* name);
std::string temp_base();
std::string terminal_charset();
bool interactive();

// Sets the process up for a session: the standard streams, and what the end
// of the run does to the editor it started.
void prepare_run();

// The editor on a machine where none is set: one that a fresh install has.
std::string_view default_editor();
// What a session must know of an editor beyond its command line.
struct EditorHabits {
  // It opens one file only: it gets the data file alone, and the other
  // files are shown on the terminal before it starts.
  bool one_file = false;
  // It may end before the user is done: started while a window of it is
  // open, it hands the file over to that window and ends at once.
  bool may_end_early = false;
};
EditorHabits editor_habits(std::string_view setting);
// Lines of --help that show how the user's shells set the editor.
std::string_view editor_examples();

// The command line that starts an editor setting, before the files that
// follow it as arguments of their own. On POSIX a setting that is more
// than a program's name (it holds white space, quotes or other characters
// a shell gives a meaning to: "code --wait", "emacs -nw") is a shell
// command, run as git runs its editor setting, by the shell with the files
// as its arguments; any other setting is the program's name itself. On
// Windows the setting is split into words as a program's command line is
// split there (the program, then its arguments), and no shell runs it.
std::vector<std::string> editor_words(std::string_view setting);

// The file name (without directory) of the program a setting starts, as
// its kind is told by: on POSIX looked up along path and its links
// followed, so that "vi" is named for what it is; on Windows, where
// programs are not links, the program's own name, in lower case and
// without ".exe". Empty when there is no such program.
std::string editor_program_name(std::string_view setting, const char* path);

}  // namespace platform::edit_host
