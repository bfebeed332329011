// SPDX-License-Identifier: MIT
// Starting another program and waiting for it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace platform {

class Process {
 public:
  virtual ~Process() = default;
  // Runs program, looked up along PATH, with args as its whole argument list
  // (args[0] fills the program-name slot), no shell in between, and waits
  // for it. 0 when it ran and ended with exit status 0; any other value when
  // it was not found, could not start, ended with another status or by a
  // signal.
  virtual int spawnlp(std::string_view program, std::span<const std::string> args) = 0;
};

}  // namespace platform
