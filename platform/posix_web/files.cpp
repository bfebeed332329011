// SPDX-License-Identifier: MIT
// The host's files and the directory search over the current directory, or
// over a directory held open. Names cross here between the system's form and
// the host's.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/names.h"
#include "platform/translate.h"

namespace platform {

namespace {

class HostInput : public InputFile {
 public:
  HostInput(int fd, off_t size) : fd_(fd), size_(size) {}
  ~HostInput() override { ::close(fd_); }
  HostInput(const HostInput&) = delete;
  HostInput& operator=(const HostInput&) = delete;

  std::ptrdiff_t read(std::span<char> buf) override {
    for (;;) {
      ssize_t n = ::read(fd_, buf.data(), buf.size());
      if (n >= 0) return n;
      if (errno != EINTR) return -1;
    }
  }
  std::ptrdiff_t size() const override { return static_cast<std::ptrdiff_t>(size_); }

 private:
  int fd_;
  off_t size_;
};


}  // namespace

// The ordinary files among the entries of the open directory dir whose names
// match: no directories or other kinds of entry, no hidden (dot) files. A
// symbolic link counts as what it leads to.
std::vector<std::string> matching_files(int dir_fd, std::string_view pattern) {
  std::vector<std::string> names;
  // The listing reads a descriptor of its own, so that the root's stays
  // where it is for the next search.
  int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
    if (!matches_pattern(pattern, name)) continue;
    // The entry's own type tells an ordinary file; a link, or an entry of a
    // file system that gives no type, is looked at.
    struct stat st {};
    if (entry->d_type != DT_REG && (::fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)))
      continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

std::unique_ptr<InputFile> HostFiles::open_read(std::string_view name) {
  if (name.empty()) return nullptr;
  // Only an ordinary file is read: a directory is no text, and a named
  // pipe or a device put in a file's place would hold the run up waiting.
  // The open itself must not wait for a pipe's writer either. On an
  // ordinary file the flag that keeps the open from waiting changes
  // nothing, so it stays: the open costs the open, one look at what was
  // opened and the close.
  const std::string host = host_name(name);
  int fd = ::openat(root_, host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  const bool stat_ok = ::fstat(fd, &st) == 0;
  if (!stat_ok || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // A file that is there but is no text file, a named pipe put in a data
    // file's place for instance, is said to be so.
    if (stat_ok && !S_ISREG(st.st_mode)) error_write(host + ": " + local_text(_("not an ordinary file")) + "\n");
    return nullptr;
  }
  return std::make_unique<HostInput>(fd, st.st_size);
}

OpenDirectory::OpenDirectory(const std::string& path, Use use) {
  const int flags = (use == Use::Listing ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
  // The directory itself, then "." inside it: the second step asks for the
  // right to search it, as changing into it would.
  int dir = ::open(path.c_str(), flags);
  if (dir >= 0) {
    fd_ = ::openat(dir, ".", flags);
    ::close(dir);
  }
  if (fd_ < 0) error_ = errno;
}

OpenDirectory::~OpenDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

HostFiles& host_files() {
  static HostFiles files;
  return files;
}

DirSearch& host_dirs() { return host_files(); }

std::optional<FileFacts> open_file_facts(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileFacts f;
  f.device = st.st_dev;
  f.inode = st.st_ino;
  return f;
}

}  // namespace platform
