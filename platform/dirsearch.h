// SPDX-License-Identifier: MIT
// Directory search by wildcard pattern, as the data file menu needs it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a search has found: the name of the entry in the system's bytes
// (Shift-JIS where the host name converts both ways, else the host's own
// bytes), and what is left to find.
struct FindRecord {
  std::string name;
  std::vector<std::string> found;
  std::size_t next = 0;
  // found is in byte order up to here; the rest, each name after those, is
  // put in order when the search steps into it.
  std::size_t ordered = SIZE_MAX;
};

// Puts the names found in byte order, as the menu lists them: at once as
// many as a menu shows, and the rest only when a search steps that far.
inline void order_found(FindRecord& rec) {
  constexpr std::size_t kAtOnce = 16;
  const auto at_once = static_cast<std::ptrdiff_t>(std::min(kAtOnce, rec.found.size()));
  std::partial_sort(rec.found.begin(), rec.found.begin() + at_once, rec.found.end());
  rec.ordered = static_cast<std::size_t>(at_once);
}

class DirSearch {
 public:
  virtual ~DirSearch() = default;
  // Starts a search of the directory the system's files are in: the current
  // one for eck, for each batch checker's worker the directory of the files
  // it checks. attrib 0 finds ordinary files only. Returns 0 when an entry was found and stands in
  // rec.name.
  virtual int findfirst(std::string_view pattern, int attrib, FindRecord& rec) = 0;
  // Returns 0 when a further entry was found. A search whose findfirst puts
  // every entry into rec.found at once and then calls this steps through
  // them here.
  virtual int findnext(FindRecord& rec) {
    if (rec.next >= rec.found.size()) {
      rec.name.clear();
      return 1;
    }
    if (rec.next == rec.ordered) {
      std::sort(rec.found.begin() + static_cast<std::ptrdiff_t>(rec.ordered), rec.found.end());
      rec.ordered = rec.found.size();
    }
    rec.name = rec.found[rec.next++];
    return 0;
  }
};

}  // namespace platform
