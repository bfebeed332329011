// Files and a directory held in memory, for fuzzing and benchmarks: the
// same services as the host's, without touching the disk.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/dirsearch.h"
#include "platform/filesystem.h"

namespace platform {

class MemoryFileSystem : public FileSystem, public DirSearch {
 public:
  // Names are the system's bytes.
  std::map<std::string, std::string> files;
  // Names that cannot be opened although they are listed.
  std::map<std::string, bool> unreadable;

  std::unique_ptr<InputFile> open_read(std::string_view name) override;
  std::unique_ptr<OutputFile> create(std::string_view name) override;
  // Finds the listed names matching pattern as the host search does
  // (extension without regard to case), sorted by their bytes.
  int findfirst(std::string_view pattern, int attrib, FindRecord& rec) override;
  int findnext(FindRecord& rec) override;
};

}  // namespace platform
