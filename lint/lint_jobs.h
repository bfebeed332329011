// SPDX-License-Identifier: MIT
// Many data files checked side by side in worker threads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lint/lint_check.h"
#include "lint/lint_paths.h"
#include "platform/safe_write.h"

namespace lint {

// Checks every target and hands each report to done, on the calling thread,
// in the targets' order. With more than one job the targets are shared out
// among that many worker threads, each checking its share in order with a
// runner of its own: its own services, its files looked up in each target's
// directory, so no check sees another's and none changes the current
// directory. A share whose worker cannot be started is checked on the
// calling thread when its turn comes.
// Files whose logs would have one name are checked by one worker, in order,
// so the log that stays is the one a check one by one would leave.
// No log is written over report_file, the file the report goes to; whole:
// the whole-file view of each file.
void check_all(const std::vector<Target>& targets, bool write_log, int jobs,
               const std::function<void(FileReport&)>& done,
               const std::optional<platform::FileFacts>& report_file = std::nullopt, bool whole = false);

// Checks the targets as check_all does; done has every report in order,
// each made report in its place among them (made is in that order).
void check_in_order(const std::vector<Target>& targets, std::vector<MadeReport>& made, bool write_log, int jobs,
                    const std::function<void(FileReport&)>& done,
                    const std::optional<platform::FileFacts>& report_file = std::nullopt, bool whole = false);

}  // namespace lint
