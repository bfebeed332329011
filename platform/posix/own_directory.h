// SPDX-License-Identifier: MIT
// Where this program's own file lies: eck, eck-lint and eck-edit are built
// and installed in one directory, with their catalogs beside it.
#pragma once

#include <string>

namespace platform {

// The directory of this program's own file, ending in '/' ("/usr/bin/"),
// or empty when the host does not tell.
std::string own_directory();

}  // namespace platform
