// SPDX-License-Identifier: MIT
#include "platform/command_line.h"

#include <getopt.h>

#include <cstdio>

namespace platform {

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
      std::fputs(usage, stdout);
    else
      std::printf("%s %s\n", program, version);
    line.status = std::fflush(stdout) == 0 ? 0 : 2;
  } else {
    std::fprintf(stderr, "%s: unknown option '%s'\nTry '%s --help' for more information.\n", program,
                 argv[optind - 1], program);
    line.status = 2;
  }
  return line;
}

}  // namespace platform
