// SPDX-License-Identifier: MIT
#include "platform/command_line.h"
#include "platform/text_out.h"
#include "platform/translate.h"

#include <getopt.h>

#include <cstdio>

namespace platform {

std::string version_text(const char* program, const char* version) {
  return std::string(program) + " " + version +
         "\nCopyright (c) 2026 the eck authors\n"
         "License: MIT <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

CommandLine read_command_line(int argc, char** argv, const char* program, const char* usage,
                              const char* version) {
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'}, {"version", no_argument, nullptr, 'V'}, {nullptr, 0, nullptr, 0}};
  CommandLine line;
  opterr = 0;
  optind = 1;
  const int c = getopt_long(argc, argv, "+h", kOptions, nullptr);
  line.first = optind;
  if (c == -1) return line;
  line.done = true;
  if (c == 'h' || c == 'V') {
    if (c == 'h')
      write_text(stdout, usage);
    else
      write_text(stdout, version_text(program, version));
    line.status = std::fflush(stdout) == 0 ? 0 : 2;
  } else {
    // A short option is named by its letter: inside a group such as
    // -x.eds the scan has not moved past the word yet, so the word before
    // the scan's place is the program's own name.
    const std::string name = optopt != 0 ? std::string{'-', static_cast<char>(optopt)} : argv[optind - 1];
    write_text(stderr, fill(local_text(_("%1$s: unknown option '%2$s'\nTry '%1$s --help' for more information.\n")),
                            {program, name}));
    line.status = 2;
  }
  return line;
}

}  // namespace platform
