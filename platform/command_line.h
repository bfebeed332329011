// SPDX-License-Identifier: MIT
// The options every front end takes besides its files: --help and --version.
#pragma once

#include <string>

namespace platform {

// What --version prints: the program and its version on the first line,
// then the copyright and the licence.
std::string version_text(const char* program, const char* version);

struct CommandLine {
  bool done = false;  // help or version shown, or a usage error said
  int status = 0;     // the exit status when done
  int first = 1;      // the index of the first operand in argv
};

// Reads --help (-h), --version and "--" from the front of argv; the first
// other word and everything after it are operands. Help goes to the
// standard output; an unknown option is said on the standard error stream
// with a pointer to --help, and gives status 2.
CommandLine read_command_line(int argc, char** argv, const char* program, const char* usage,
                              const char* version);

}  // namespace platform
