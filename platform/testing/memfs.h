// SPDX-License-Identifier: MIT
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
  // Symbolic links: a name and the name it leads to. A link is no file of
  // its own; it opens, lists and compares as what it leads to, and a write
  // at its name is refused, as the host refuses one.
  std::map<std::string, std::string> symlinks;
  // No new file can be created (a directory that is not writable). An old
  // file with no other hard link is written over in place, as the host's.
  bool read_only = false;
  // The most bytes one read of an open file hands out, 0 for no limit: a
  // small limit makes lines and marks fall across the edges of the reads.
  std::size_t read_size = 0;

  // Makes name a second hard link to the file existing: the same bytes and
  // the same file for same_file(). A write at either name replaces that
  // name alone with a new file, so the other keeps its bytes, as the
  // host's safe replace does. (Bytes put into files directly change one
  // name only.)
  void hard_link(const std::string& existing, const std::string& name);

  // An open file keeps being read by its name, so one that is emptied or
  // removed while open reads as ended.
  std::unique_ptr<InputFile> open_read(std::string_view name) override;
  // The bytes take the name's place when the file is closed.
  std::unique_ptr<OutputFile> create(std::string_view name) override;
  bool same_file(std::string_view a, std::string_view b) override;
  // Finds the listed names matching pattern as the host search does
  // (letters without regard to case, no hidden names), sorted by their
  // bytes. A symbolic link is found when it leads to a file.
  int findfirst(std::string_view pattern, int attrib, FindRecord& rec) override;

  // A new file of these bytes at name, in the place of any there before.
  void put_new(const std::string& name, std::string bytes);
  // The name a name leads to after its symbolic links; empty for a loop.
  std::string resolve(std::string_view name) const;
  // The file a name of files stands for: one number for all its hard links.
  unsigned long file_id(const std::string& name);
  // True when no other name of files is a hard link to name.
  bool single_link(const std::string& name);

 private:
  std::map<std::string, unsigned long> ids_;
  unsigned long next_id_ = 1;
};

}  // namespace platform
