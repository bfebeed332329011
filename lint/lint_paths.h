// SPDX-License-Identifier: MIT
// The paths of the command line turned into the data files to check.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lint/lint_check.h"

namespace lint {

struct Expanded {
  struct Unreadable {
    std::string path;
    Message error;  // why it cannot be read
  };
  std::vector<Target> targets;
  std::vector<Unreadable> unreadable;  // the path itself, or a directory below it
  // A directory, searched without its subdirectories, has some below it
  // that hold data files (looked for only when asked).
  bool nested = false;
};

// The data file pattern exactly as the checker object sets it for its menu.
std::string data_file_pattern();

// A file is one target, whatever its name. A directory gives its data files,
// found as eck's menu finds them (the same search of "*.eds" in it, ordinary
// files only), every one of them, sorted by their names' bytes; with
// recursive, then those of each subdirectory in the same way, the
// subdirectories sorted by name, neither hidden ones nor symbolic links to
// directories entered. Without recursive, look_below tells whether any
// directory below holds data files.
Expanded expand_path(const std::string& path, bool recursive, bool look_below = false);
// The separator a walk puts between a directory's path and the names below
// it, so that every path it reports is spelled with one: the one the path
// as typed already uses (its last: sub\ gives sub\deep\kazu.eds, sub/
// gives sub/deep/kazu.eds), and where it has none, the host's own (a
// backslash on Windows).
char walk_separator(std::string_view path);
// The path of the entry name in directory dir, with the walk's separator
// between them where one is due.
std::string in_directory(const std::string& dir, const std::string& name);

// A report made before the checks (a path that cannot be read, standard
// input), with the number of targets whose reports come before it.
using MadeReport = std::pair<std::size_t, FileReport>;

// What the paths of a command line give, in their order.
struct Plan {
  std::vector<Target> targets;
  std::vector<MadeReport> made;     // in the order they are reported
  std::vector<std::string> nested;  // directories whose subdirectories hold data files unchecked
  std::string error;                // a command line that cannot be run; empty when it can
};

// Every path looked at before any is checked. A named path that yields no
// data file is reported as not readable, and a named directory is looked
// below for data files -r would check (the current directory, checked
// when no path is named, is not: it may be the top of a large tree); "-"
// is standard input, whose report from_stdin makes (it may be named once).
// Whether path names the same file as one of the targets (links followed).
bool among_targets(const std::string& path, const std::vector<Target>& targets);

Plan plan_paths(const std::vector<std::string>& paths, bool recursive, bool named,
                const std::function<FileReport()>& from_stdin);

}  // namespace lint
