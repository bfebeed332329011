// Many data files checked side by side in worker processes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lint/lint_check.h"

namespace lint {

// The number of workers worth starting on this machine.
int default_jobs();

// Checks every target and hands each report to done, in the targets' order.
// With more than one job the targets are shared out among that many worker
// processes, each checking its share in order with a runner of its own (a
// check changes the current directory and the process-wide services, so
// checks cannot share a process); the reports come back through pipes.
// The file a worker dies on is reported as not readable; the rest of its
// share is checked in this process.
// Files whose logs would have one name are checked by one worker, in order,
// so the log that stays is the one a check one by one would leave.
void check_all(Runner& runner, const std::vector<Target>& targets, bool write_log, int jobs,
               const std::function<void(FileReport&)>& done);

// A report as bytes and back, for the pipes.
std::string encode_report(const FileReport& r);
bool decode_report(std::string_view bytes, FileReport& r);

}  // namespace lint
