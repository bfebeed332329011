// SPDX-License-Identifier: MIT
// The standard error stream of the system's messages ("Cannot open input
// file." and the others).
#pragma once

#include <string_view>

namespace platform {

class ErrorStream {
 public:
  virtual ~ErrorStream() = default;
  virtual void write(std::string_view text) = 0;
};

void error_write(std::string_view text);

}  // namespace platform
