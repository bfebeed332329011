// SPDX-License-Identifier: MIT
// How many workers a run of eck-lint starts.
#pragma once

#include <string>
#include <string_view>

namespace lint {

// The most workers a run starts. A check reads one small file and judges it
// in well under a millisecond of processor time, so workers beyond the
// processors only wait for one of them; this leaves room for every
// processor of a large build machine while a mistyped -j100000 cannot start
// thousands of workers, each with its checker, open file and stack.
inline constexpr int kMaxJobs = 64;

// The processors of the CPU quota in a cgroup v2 cpu.max text ("QUOTA
// PERIOD", or "max PERIOD" for none), rounded up; 0 when there is no quota.
int quota_processors(std::string_view cpu_max);

// The processors the quotas of this process's cgroup and of every cgroup
// above it allow, given the cgroup v2 file system's root and the text of
// /proc/self/cgroup; 0 when none has a quota.
int cgroup_processors(const std::string& root, std::string_view proc_self_cgroup);

// The processors this process may run on: those of its affinity mask, fewer
// when a CPU quota allows fewer; at least 1.
int usable_processors();

// The workers for a run: requested, or usable_processors() for 0, held to
// kMaxJobs. notice is set to a line for the standard error stream when a
// larger number was asked for, else left empty.
int worker_count(int requested, std::string& notice);

}  // namespace lint
