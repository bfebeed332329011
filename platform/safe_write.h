// SPDX-License-Identifier: MIT
// The one way a file is written: its whole new content goes into a new file
// beside it, every byte is flushed to the disk, and only then is the new file
// renamed over the old name. Until that rename the old file stays whole, and
// on any failure the new file is removed and the old one is left exactly as
// it was. A hard link at the name is never written through (the other names
// keep their bytes), and a symbolic link at the name is refused unless the
// caller asks for its target to be replaced.
//
// The new file carries what the old one did besides its bytes: owner, group,
// permissions, access control lists and the other extended attributes. Where
// the process cannot give it all of that (the file is another user's, its
// group is one the user is not in, the directory gives new files its own
// group), the old file is written over in place instead, once its old bytes
// are kept in a file beside it; that file is removed when the write is done.
//
// The signals that end the program wait while a write is between states
// (see ending_signals.h): no temporary file is left by one, and no file is
// left half old, half new.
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
//   - a new file that must not take the place of one made meanwhile:
//     ReplaceOptions::create_only
//   - a file with other hard links, where every name must see the change:
//     look at FileFacts::links, keep the old bytes somewhere safe, then
//     write_in_place()
//   - a data file reached through a symbolic link:       Links::ReplaceTarget
//   - the file written must be the one read earlier: take its identity()
//     when reading it, and pass it as ReplaceOptions::expect or
//     InPlaceOptions::expect
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dir_fd.h"

namespace platform {

// How a write went: error is 0 when every byte reached the file, else an
// errno value (ENOSPC, EFBIG, EACCES, ELOOP for a refused symbolic link,
// EISDIR for a directory) or one of the k values.
struct WriteResult {
  static constexpr int kNotOrdinaryFile = -1;  // a named pipe, device or socket
  // The file at the name is not the one expected: another file or a
  // symbolic link was put there, or it was removed or written meanwhile.
  static constexpr int kNotTheFileRead = -2;
  // Its owner, group or permissions cannot be kept by a new file, and it
  // has other hard links (which a write in place would reach) or the
  // process may not write it in place.
  static constexpr int kOwnerNotKept = -3;

  WriteResult(int error = 0) : error(error) {}  // NOLINT: `return {errno};` reads best

  int error = 0;
  // After a failed write in place whose old bytes could not be put back:
  // the name (beside the file) of the file that keeps them. Empty otherwise.
  std::string kept;
  bool ok() const { return error == 0; }
  // The reason in the host's words ("No space left on device"); empty when
  // the write went well.
  std::string reason() const;
};

// Which file a name held when it was read, and which version of it: a file
// put at the name since (another one, or a link to another one) has another
// device or inode, and one written over in place has, as a rule, another
// size or modification time.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;  // the last change of its bytes, in ns since 1970
  bool operator==(const FileIdentity&) const = default;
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
  std::int64_t modified_ns = 0;

  FileIdentity identity() const { return {device, inode, size, modified_ns}; }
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
  // The identity the file had when it was read. When set, the file at the
  // name (the one the links lead to, with ReplaceTarget) is looked at
  // without following a link right before it is replaced, and a file that
  // is not this one, or no file, fails the write with kNotTheFileRead.
  std::optional<FileIdentity> expect;
  // The name must hold nothing: a file (or a link, or anything else) there
  // now, or one put there by another program while the new file is
  // written, fails the write with EEXIST and is left as it is. The new
  // file takes the name by a step that never replaces (a rename that
  // refuses a taken name, or a hard link where the file system has no
  // such rename); a file system with neither fails the write.
  bool create_only = false;
};

// Makes bytes the whole content of the file at name. A new file takes the
// permissions the process's umask gives (and the directory's default access
// list); an existing one keeps its owner, group, permission bits, access
// lists and extended attributes: by a new file that carries them all, or,
// where the process cannot make one, by a write in place (as write_in_place,
// after the old bytes were kept in a hidden file beside it). A file with
// other hard links is never written in place here, nor is one the process
// may not write: kOwnerNotKept then.
// The name must be missing or an ordinary file the process can read.
WriteResult replace_file(std::string_view name, std::string_view bytes, const ReplaceOptions& options = {},
                         int dir = AT_FDCWD);

// Writes bytes over the existing ordinary file at name, so that every hard
// link to it sees them; a symbolic link at the name is refused. The file's
// old bytes are read first; room for the new length is taken before the
// first byte changes, so a full disk or a file-size limit leaves the file as
// it was, and a write that fails later puts the old bytes back as far as the
// host lets it. There is a moment in which the file is half written, which
// a rename never has: the ending signals wait through it, but a crash or a
// power loss does not, so keep the old bytes elsewhere first when they must
// survive one.
struct InPlaceOptions {
  // A file with other links is refused (EMLINK).
  bool single_link_only = false;
  // The identity the file had when it was read; the file opened at the name
  // (without following a link) must be that one, else kNotTheFileRead.
  std::optional<FileIdentity> expect;
};
WriteResult write_in_place(std::string_view name, std::string_view bytes, const InPlaceOptions& options,
                           int dir = AT_FDCWD);
inline WriteResult write_in_place(std::string_view name, std::string_view bytes,
                                  bool single_link_only = false, int dir = AT_FDCWD) {
  return write_in_place(name, bytes, InPlaceOptions{single_link_only, {}}, dir);
}

// A write beyond the process's file-size limit fails with EFBIG instead of
// ending the process. Call once at start; the programs the process starts
// get the default action back, as with every caught signal.
void let_writes_fail_past_size_limit();

// For tests: a function called at the moments a write is between states,
// so that a test can send a signal or change the file right there. None is
// set in the programs.
enum class WriteMoment {
  BeforeRename,    // the new file is written whole, the old name not yet replaced
  InPlaceWritten,  // the new bytes are over the old ones, the file not yet cut to length
};
void set_write_moment_hook(void (*hook)(WriteMoment));

}  // namespace platform
