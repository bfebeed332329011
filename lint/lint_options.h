// SPDX-License-Identifier: MIT
// The command line of eck-lint.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lint/lint_select.h"
#include "lint/lint_memory.h"
#include "lint/lint_text.h"

namespace lint {

enum class Format { Text, Json, Gcc, Github, Sarif };

struct Options {
  Format format = Format::Text;
  bool quiet = false;
  bool write_log = true;
  bool help = false;
  bool version = false;
  bool recursive = false;
  bool strict = false;                  // warnings count as errors for the exit status
  int jobs = 0;                         // worker threads; 0: as many as the processors the run may use
  std::optional<Charset> encoding;      // none: as the locale says
  std::optional<std::string> output;    // the report's file instead of the standard output
  std::optional<std::string> stdin_name;  // the name standard input ("-") has in the report
  std::vector<std::string> paths;       // none: the current directory is checked
  Selection selection;                  // the kinds of finding reported (--select, --ignore)
  // For editors.
  InputEncoding input_encoding = InputEncoding::Auto;  // of standard input
  bool whole = false;                   // --all: every pass on every record
  std::optional<std::string> explain;   // the code --explain describes
  bool fix = false;                     // write the fixes with one right outcome
  bool diff = false;                    // print them as a diff, write nothing
  bool lsp = false;                     // serve the language server protocol
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

// GNU option syntax: options may stand anywhere among the paths, long ones
// may be abbreviated and take their value after "=" or as the next word,
// short ones may be grouped (-qj2); "--" ends them, so a path that begins
// with "-" can still be named. "-" alone is standard input.
ParseResult parse_options(std::span<const char* const> args);

// The usage text for --help.
std::string usage_text();

}  // namespace lint
