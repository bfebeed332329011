// The command line of eck-lint.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace lint {

enum class Format { Text, Json };

struct Options {
  Format format = Format::Text;
  bool quiet = false;
  bool write_log = true;
  bool help = false;
  bool version = false;
  int jobs = 0;                    // worker threads; 0: as many as the machine has processors
  std::vector<std::string> paths;  // the current directory when none is given
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

// Options may stand anywhere among the paths; "--" ends them, so a path that
// begins with "-" can still be named.
ParseResult parse_options(std::span<const char* const> args);

// The usage text for --help.
std::string usage_text();

}  // namespace lint
