// SPDX-License-Identifier: MIT
// The number of workers: the processors a run may use and the bound.
#include "lint/lint_cpus.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace lint {
namespace {

namespace fs = std::filesystem;

// A quota is divided by its period and rounded up, so 150000 over 100000 gives 2 and 50000 gives
// 1. Zero stands for no limit: "max", unreadable text, and a zero in either place.
TEST(LintCpus, QuotaOfACpuMaxText) {
  struct Case {
    const char* text;
    int processors;
  };
  const Case cases[] = {{"max 100000\n", 0},   {"200000 100000\n", 2}, {"150000 100000", 2},
                        {"50000 100000\n", 1}, {"100000 100000\n", 1}, {"", 0},
                        {"garbage", 0},        {"0 100000", 0},        {"100000 0", 0}};
  for (const Case& c : cases) EXPECT_EQ(quota_processors(c.text), c.processors) << c.text;
}

TEST(LintCpus, LeastQuotaFromTheProcessCgroupUpToTheRoot) {
  // mkdtemp writes the final name over the X's in place, so root holds the real directory
  // afterwards.
  std::string root = (fs::temp_directory_path() / "eck-cgroup-XXXXXX").string();
  ASSERT_NE(::mkdtemp(root.data()), nullptr);
  fs::create_directories(fs::path(root) / "a/b/c");
  auto write = [&](const char* dir, const char* text) { std::ofstream(fs::path(root) / dir / "cpu.max") << text; };
  // The quotas on the path come to 3, none and 5 processors; the least, 3, counts although it is
  // set two levels above the process.
  write("a", "300000 100000\n");
  write("a/b", "max 100000\n");
  write("a/b/c", "500000 100000\n");
  const std::string self = "1:name=systemd:/x\n0::/a/b/c\n";
  EXPECT_EQ(cgroup_processors(root, self), 3);  // a's quota holds below it
  write(".", "100000 100000\n");                // a container's own cgroup at the root
  EXPECT_EQ(cgroup_processors(root, self), 1);
  // No such directory exists under root, yet the root's own quota of 1 still applies.
  EXPECT_EQ(cgroup_processors(root, "0::/elsewhere\n"), 1);
  EXPECT_EQ(cgroup_processors(root, "1:cpu:/a\n"), 0);  // no cgroup v2 line
  fs::remove_all(root);
}

TEST(LintCpus, DefaultFollowsTheAffinityAndTheBoundHolds) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const int allowed = CPU_COUNT(&set);
  std::string notice;
  const int n = worker_count(0, notice);
  EXPECT_GE(n, 1);
  // An upper bound only, since a cgroup quota may lower the count further.
  EXPECT_LE(n, std::min(allowed, kMaxJobs));
  EXPECT_EQ(notice, "");
  // Held to two processors (as taskset -c does), the default is two.
  if (allowed >= 2) {
    cpu_set_t two;
    CPU_ZERO(&two);
    // The two are picked from the allowed set, because processors 0 and 1 may not be in it.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
      if (CPU_ISSET(cpu, &set)) CPU_SET(cpu, &two), ++taken;
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    EXPECT_EQ(worker_count(0, notice), std::min(2, usable_processors()));
    EXPECT_LE(usable_processors(), 2);
    // The affinity outlasts this test, so the saved set is put back for whatever runs later in the
    // thread.
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
  }
  // A count asked for is kept even where fewer processors are usable; only kMaxJobs cuts it, with
  // a notice.
  EXPECT_EQ(worker_count(3, notice), 3);
  EXPECT_EQ(notice, "");
  EXPECT_EQ(worker_count(kMaxJobs, notice), kMaxJobs);
  EXPECT_EQ(notice, "");
  EXPECT_EQ(worker_count(100000, notice), kMaxJobs);
  EXPECT_NE(notice.find("-j 100000"), std::string::npos) << notice;
  EXPECT_NE(notice.find(std::to_string(kMaxJobs)), std::string::npos) << notice;
}

}  // namespace
}  // namespace lint
