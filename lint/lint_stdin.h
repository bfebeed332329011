// SPDX-License-Identifier: MIT
// A data file read from standard input.
#pragma once

#include <string>

#include "lint/lint_check.h"

namespace lint {

// Reads standard input to its end and checks it as a data file named name
// in the report, with a runner of its own on the calling thread. No log
// is written for it.
FileReport check_stdin(const std::string& name);

}  // namespace lint
