// SPDX-License-Identifier: MIT
// The few things eck-edit asks of the host it runs on: reading and making
// files, its private directory of working copies, a file kept beside
// another, and the editor's program. Everything else of a session is the
// same on every host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/safe_write.h"

namespace edit::host {

// What joins a directory's name and a file's in the paths eck-edit makes.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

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

void remove_file(const std::string& path);

// True when name is a link (facts taken without following it).
bool is_link(const std::string& name, const platform::FileFacts& facts);

// True when the user may change the file.
bool may_write(const std::string& name, const platform::FileFacts& facts);

// The run's surroundings: an environment variable (empty when not set), the
// directory the working copies go under, whether the terminal's character
// set is Shift-JIS, and whether a user is there to answer.
std::string environment(const char* name);
std::string temp_base();
bool shift_jis_terminal();
bool interactive();

// Sets the process up for a session: the standard streams, and what the end
// of the run does to the editor it started.
void prepare_run();

}  // namespace edit::host
