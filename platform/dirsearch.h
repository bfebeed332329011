// SPDX-License-Identifier: MIT
// Directory search by wildcard pattern, as the data file menu needs it.
#pragma once

#include <cstddef>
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
};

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
    rec.name = rec.found[rec.next++];
    return 0;
  }
};

}  // namespace platform
