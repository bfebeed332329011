// SPDX-License-Identifier: MIT
// A file written by the one safe replace of safe_write.h, as the host file
// systems hand it out for the logs.
#pragma once

#include <memory>
#include <string>

#include "platform/filesystem.h"

namespace platform {

// The output file for host_name inside the directory root (AT_FDCWD: the
// current one): its bytes go to the disk when it is closed.
std::unique_ptr<OutputFile> replacing_output(int root, std::string host_name);

}  // namespace platform
