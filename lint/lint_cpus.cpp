// SPDX-License-Identifier: MIT
#include "lint/lint_cpus.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "platform/host_services.h"
#include "platform/translate.h"

namespace lint {

namespace {

// False means that the file could not be opened, and text is then left as it was. The contents are
// read to the end of the stream without asking for a size, since files under /proc report a size
// of 0.
bool read_text(const std::string& path, std::string& text) {
  std::ifstream in(path);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The whole of s must be the number: "100x" and an empty text fail, as does a value too large for
// long long. A minus sign is accepted, so the caller checks the range.
bool whole_number(std::string_view s, long long& n) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

int quota_processors(std::string_view cpu_max) {
  while (!cpu_max.empty() && (cpu_max.back() == '\n' || cpu_max.back() == ' ')) cpu_max.remove_suffix(1);
  const std::size_t space = cpu_max.find(' ');
  if (space == std::string_view::npos) return 0;
  long long quota = 0, period = 0;
  if (!whole_number(cpu_max.substr(0, space), quota) || !whole_number(cpu_max.substr(space + 1), period) ||
      quota <= 0 || period <= 0)
    return 0;  // "max", or nothing this can read: no quota
  // Rounds up: "150000 100000" gives 249999 / 100000 = 2. The cap on the next line keeps the
  // result within int.
  const long long n = (quota + period - 1) / period;
  return static_cast<int>(std::min<long long>(n, 1 << 20));
}

int cgroup_processors(const std::string& root, std::string_view proc_self_cgroup) {
  // The cgroup v2 line is "0::/PATH".
  std::string_view path;
  for (std::size_t start = 0; start < proc_self_cgroup.size();) {
    std::size_t end = proc_self_cgroup.find('\n', start);
    if (end == std::string_view::npos) end = proc_self_cgroup.size();
    const std::string_view line = proc_self_cgroup.substr(start, end - start);
    // Only the line of cgroup v2 has hierarchy 0 and an empty controller list; lines of v1
    // hierarchies are passed over.
    if (line.starts_with("0::")) path = line.substr(3);
    start = end + 1;
  }
  if (path.empty() || path[0] != '/') return 0;
  // Each cgroup from this one up to the root of the file system (which is
  // a container's own cgroup in a container) may set a quota; the least
  // one holds.
  int least = 0;
  std::string dir(path);
  for (;;) {
    std::string text;
    // A level without a readable cpu.max is skipped and sets no limit.
    if (read_text(root + (dir == "/" ? "" : dir) + "/cpu.max", text)) {
      const int n = quota_processors(text);
      if (n > 0 && (least == 0 || n < least)) least = n;
    }
    if (dir == "/") break;
    const std::size_t slash = dir.rfind('/');
    // For "/a/b" the loop reads /a/b, /a and then /, where it ends. The path starts with a slash,
    // so rfind finds one each time.
    dir = slash == 0 ? "/" : dir.substr(0, slash);
  }
  return least;
}

int usable_processors() {
  int n = platform::online_processors();
  std::string own;
  if (read_text("/proc/self/cgroup", own)) {
    const int quota = cgroup_processors("/sys/fs/cgroup", own);
    // A quota can only lower the count; 0 means none.
    if (quota > 0) n = std::min(n, quota);
  }
  return std::max(n, 1);
}

int worker_count(int requested, std::string& notice) {
  notice.clear();
  // Holding the default to kMaxJobs gives no notice, since no number was asked for.
  if (requested <= 0) return std::min(usable_processors(), kMaxJobs);
  if (requested > kMaxJobs) {
    notice = platform::fill(_("eck-lint: -j %1$s is more than the %2$s workers a run starts at most; %2$s are started\n"),
                            {std::to_string(requested), std::to_string(kMaxJobs)});
    return kMaxJobs;
  }
  return requested;
}

}  // namespace lint
