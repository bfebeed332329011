// SPDX-License-Identifier: MIT
#include "platform/errstream.h"

#include "platform/services.h"

namespace platform {

// Passes the text to the installed error stream; with none installed it is dropped.
void error_write(std::string_view text) {
  if (services().errors) services().errors->write(text);
}

}  // namespace platform
