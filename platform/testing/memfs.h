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
  // No file can be created (a directory that is not writable).
  bool read_only = false;
  // The most bytes one read of an open file hands out, 0 for no limit: a
  // small limit makes lines and marks fall across the edges of the reads.
  std::size_t read_size = 0;

  // An open file keeps being read by its name, so one that is emptied or
  // removed while open reads as ended.
  std::unique_ptr<InputFile> open_read(std::string_view name) override;
  std::unique_ptr<OutputFile> create(std::string_view name) override;
  // Finds the listed names matching pattern as the host search does
  // (letters without regard to case, no hidden names), sorted by their
  // bytes.
  int findfirst(std::string_view pattern, int attrib, FindRecord& rec) override;
};

}  // namespace platform
