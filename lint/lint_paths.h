// The paths of the command line turned into the data files to check.
#pragma once

#include <string>
#include <vector>

#include "lint/lint_check.h"

namespace lint {

struct Expanded {
  std::vector<Target> targets;
  std::string error;  // why the path cannot be read; empty when it can
};

// A file is one target, whatever its name. A directory gives its data files,
// found as eck's menu finds them (the same search of "*.eds" in it, ordinary
// files only), every one of them, sorted by their names' bytes.
Expanded expand_path(const std::string& path);

}  // namespace lint
