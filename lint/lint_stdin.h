// SPDX-License-Identifier: MIT
// A data file read from standard input.
#pragma once

#include <string>

#include "lint/lint_check.h"
#include "lint/lint_memory.h"

namespace lint {

// Reads standard input to its end and checks it as a data file named name
// in the report (the whole-file view when whole), the text taken in
// encoding. No log is written for it.
FileReport check_stdin(const std::string& name, InputEncoding encoding = InputEncoding::Auto, bool whole = false);

}  // namespace lint
