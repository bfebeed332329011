// Many data files checked side by side in worker threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lint/lint_check.h"

namespace lint {

// The number of workers worth starting on this machine.
int default_jobs();

// Checks every target and hands each report to done, on the calling thread,
// in the targets' order. With more than one job the targets are shared out
// among that many worker threads, each checking its share in order with a
// runner of its own: its own services, its files looked up in each target's
// directory, so no check sees another's and none changes the current
// directory. A share whose worker cannot be started is checked on the
// calling thread when its turn comes.
// Files whose logs would have one name are checked by one worker, in order,
// so the log that stays is the one a check one by one would leave.
void check_all(const std::vector<Target>& targets, bool write_log, int jobs,
               const std::function<void(FileReport&)>& done);

// Every path of the command line is looked at first, then the data files
// they give are checked as check_all checks them; done has every report in
// the order of the command line, each path that cannot be read in its place.
void check_paths(const std::vector<std::string>& paths, bool write_log, int jobs,
                 const std::function<void(FileReport&)>& done);

}  // namespace lint
