// SPDX-License-Identifier: MIT
// The one way a file is written: its whole new content goes into a new file
// beside it, every byte is flushed to the disk, and only then is the new file
// renamed over the old name. Until that rename the old file stays whole, and
// on any failure the new file is removed and the old one is left exactly as
// it was. A hard link at the name is never written through (the other names
// keep their bytes), and a symbolic link at the name is refused unless the
// caller asks for its target to be replaced.
//
// Every function takes a directory descriptor and a name inside it, as the
// *at system calls do; AT_FDCWD (the default) means the current directory,
// and a name holding slashes is taken relative to dir. Names are the host's
// own bytes.
//
// Callers: the log of a check cycle (through the host file system), the
// batch checker's logs, and the editor bridge writing an edited data file
// back:
//   - a whole file replaced, its permissions kept:      replace_file()
//   - a file with other hard links, where every name must see the change:
//     look at FileFacts::links, keep the old bytes somewhere safe, then
//     write_in_place()
//   - a data file reached through a symbolic link:       Links::ReplaceTarget
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dir_fd.h"

namespace platform {

// How a write went: error is 0 when every byte reached the file, else an
// errno value (ENOSPC, EFBIG, EACCES, ELOOP for a refused symbolic link,
// EISDIR for a directory) or kNotOrdinaryFile.
struct WriteResult {
  static constexpr int kNotOrdinaryFile = -1;  // a named pipe, device or socket

  int error = 0;
  bool ok() const { return error == 0; }
  // The reason in the host's words ("No space left on device"); empty when
  // the write went well.
  std::string reason() const;
};

// What the host knows of a file.
// The widths are those of the widest host's own types, so that no host
// narrows them (Windows numbers a file in 64 bits, where its C library's
// ino_t has 16).
struct FileFacts {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;  // kind and permission bits, as st_mode
  std::uint64_t links = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::int64_t size = 0;
};

// The facts of the file at name; follow says whether a symbolic link there
// is followed to what it leads to. 0, or the errno value of the failure.
int file_facts(int dir, std::string_view name, bool follow, FileFacts& out);

// True when both are the same file (one device, one inode): two hard links,
// or a name and a symbolic link leading to it, when the facts were taken
// with links followed.
inline bool same_file(const FileFacts& a, const FileFacts& b) {
  return a.device == b.device && a.inode == b.inode;
}

// What replace_file does with a symbolic link at the name.
enum class Links {
  Refuse,         // the write fails with ELOOP; the link and its target stay
  ReplaceTarget,  // the file the link leads to is replaced; the link stays
};

struct ReplaceOptions {
  Links links = Links::Refuse;
  // When the directory allows no new file, an old file there that is
  // writable, ordinary and has no other hard link is written in place
  // instead (see write_in_place). Off, the write fails with the directory's
  // reason.
  bool in_place_when_directory_is_closed = false;
  // The new bytes are flushed to the disk before the rename, so that even a
  // power loss leaves the old file or the whole new one: what a data file
  // needs. A file that is made again from others at the next run (an error
  // log) may leave that to the file system: the rename alone still keeps the
  // old file whole until every new byte was written, and a full disk or a
  // size limit still fails the write, at a fraction of the cost.
  bool durable = true;
};

// Makes bytes the whole content of the file at name. A new file takes the
// permissions the process's umask gives; an existing one keeps its
// permission bits (and its owner and group where the process may set them).
// The name must be missing or an ordinary file.
WriteResult replace_file(std::string_view name, std::string_view bytes, const ReplaceOptions& options = {},
                         int dir = AT_FDCWD);

// Writes bytes over the existing ordinary file at name, so that every hard
// link to it sees them; a symbolic link at the name is refused. The file's
// old bytes are read first; room for the new length is taken before the
// first byte changes, so a full disk or a file-size limit leaves the file as
// it was, and a write that fails later puts the old bytes back as far as the
// host lets it. single_link_only refuses (EMLINK) a file with other links.
// There is a moment in which the file is half written, which replace_file
// never has: keep the old bytes elsewhere first when they must survive a
// crash.
WriteResult write_in_place(std::string_view name, std::string_view bytes, bool single_link_only = false,
                           int dir = AT_FDCWD);

// A write beyond the process's file-size limit fails with EFBIG instead of
// ending the process. Call once at start; the programs the process starts
// get the default action back, as with every caught signal.
void let_writes_fail_past_size_limit();

}  // namespace platform
