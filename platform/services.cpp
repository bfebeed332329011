// SPDX-License-Identifier: MIT
#include "platform/services.h"

namespace platform {

Services& services() {
  thread_local Services installed;
  return installed;
}

}  // namespace platform
