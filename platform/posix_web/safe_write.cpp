// SPDX-License-Identifier: MIT
#include "platform/safe_write.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/ending_signals.h"

namespace platform {

namespace {

// A chain of symbolic links longer than this is taken as a loop, as the
// host's own path lookup takes one.
constexpr int kMaxLinkSteps = 40;
// A hostile directory may hold files of the names tried; after this many
// the write gives up.
constexpr int kNameTries = 100;

int stat_at(int dir, const std::string& path, bool follow, struct stat& st) {
  return ::fstatat(dir, path.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

FileFacts facts_of(const struct stat& st) {
  FileFacts f;
  f.device = st.st_dev;
  f.inode = st.st_ino;
  f.mode = st.st_mode;
  f.links = st.st_nlink;
  f.owner = st.st_uid;
  f.group = st.st_gid;
  f.size = st.st_size;
  f.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return f;
}

// The directory part of a path, with its slash ("" for a bare name).
std::string_view directory_part(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// Writes bytes from the start of the file.
bool pwrite_all(int fd, std::string_view bytes, int& error) {
  off_t at = 0;
  while (!bytes.empty()) {
    ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      at += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      error = n < 0 ? errno : EIO;
      return false;
    }
  }
  return true;
}

bool read_whole(int fd, off_t size, std::string& out, int& error) {
  out.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n == 0) {
      break;  // the file became shorter meanwhile
    } else {
      error = errno;
      return false;
    }
  }
  out.resize(got);
  return true;
}

// A name for the new file beside path: hidden (so no file list shows it),
// unlikely to be taken, and within the host's limit for one name.
std::string new_file_name(std::string_view path, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed =
      static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr));
  const unsigned n =
      (seed + counter.fetch_add(1, std::memory_order_relaxed) * 40503u) ^ (attempt * 2246822519u);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x", n);
  const std::string_view dir = directory_part(path);
  std::string_view base = path.substr(dir.size());
  const std::size_t room = NAME_MAX - 1 - std::strlen(suffix);
  if (base.size() > room) base = base.substr(0, room);
  std::string name(dir);
  name += '.';
  name += base;
  name += suffix;
  return name;
}

// Follows symbolic links from path to the name of the file they lead to
// (which may not exist yet). 0, or the errno value of the failure.
int link_target(int dir, std::string& path) {
  for (int step = 0; step < kMaxLinkSteps; ++step) {
    struct stat st {};
    int err = stat_at(dir, path, false, st);
    if (err != 0 || !S_ISLNK(st.st_mode)) return err == ENOENT ? 0 : err;
    char target[PATH_MAX];
    ssize_t n = ::readlinkat(dir, path.c_str(), target, sizeof target);
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) == sizeof target) return ENAMETOOLONG;
    std::string next(target, static_cast<std::size_t>(n));
    if (next.empty()) return ENOENT;
    if (next[0] != '/') next.insert(0, directory_part(path));
    path = std::move(next);
  }
  return ELOOP;
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; the errno value of a failed close (a delayed write error).
  int close() {
    int err = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return err == EINTR ? 0 : err;
  }

 private:
  int fd_;
};

void on_file_size_limit(int) {}

std::atomic<void (*)(WriteMoment)> g_moment_hook{nullptr};

void moment(WriteMoment m) {
  if (auto hook = g_moment_hook.load(std::memory_order_relaxed)) hook(m);
}

// A new file beside path, under a hidden name no other writer uses; -1 with
// errno set when none can be made.
int create_beside(int dir, const std::string& path, mode_t mode, std::string& name) {
  int fd = -1;
  for (unsigned attempt = 0; attempt < kNameTries && fd < 0; ++attempt) {
    name = new_file_name(path, attempt);
    fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  return fd;
}

#if defined(__linux__)
// Extended attributes, read and written by the system calls themselves. An
// access control list is one of them (system.posix_acl_access), so copying
// them all copies it too, exactly as the kernel stores it.

// The names of a file's extended attributes; false when they cannot be read.
// A file system without them has none.
bool attribute_names(int fd, std::vector<std::string>& names) {
  names.clear();
  for (int tries = 0; tries < 8; ++tries) {
    ssize_t n = ::flistxattr(fd, nullptr, 0);
    if (n < 0) return errno == ENOTSUP;
    std::string list(static_cast<std::size_t>(n), '\0');
    n = n == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
    if (n < 0 && errno == ERANGE) continue;  // one was added meanwhile
    if (n < 0) return false;
    list.resize(static_cast<std::size_t>(n));
    for (std::size_t at = 0; at < list.size();) {
      const std::size_t end = std::min(list.find('\0', at), list.size());
      if (end > at) names.emplace_back(list, at, end - at);
      at = end + 1;
    }
    return true;
  }
  return false;
}

// An attribute's value; false when the file has none of that name, or it
// cannot be read.
bool attribute_value(int fd, const std::string& name, std::string& value) {
  for (int tries = 0; tries < 8; ++tries) {
    ssize_t n = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (n < 0) return false;
    value.assign(static_cast<std::size_t>(n), '\0');
    n = n == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return false;
    value.resize(static_cast<std::size_t>(n));
    return true;
  }
  return false;
}

// Makes the new file's attributes those of the old: the ones it got on its
// own (a directory's default access list, a security label) and the old one
// has not are taken away, the old one's are set where they differ. False
// when one cannot be.
bool carry_attributes(int old_fd, int fd) {
  std::vector<std::string> old_names, new_names;
  if (!attribute_names(old_fd, old_names) || !attribute_names(fd, new_names)) return false;
  for (const std::string& name : new_names) {
    if (std::find(old_names.begin(), old_names.end(), name) == old_names.end() &&
        ::fremovexattr(fd, name.c_str()) != 0)
      return false;
  }
  std::string value, now;
  for (const std::string& name : old_names) {
    if (!attribute_value(old_fd, name, value)) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return false;
    }
    if (attribute_value(fd, name, now) && now == value) continue;
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}
#endif

// Gives the new file what the old one carries besides its bytes: owner and
// group, extended attributes (access lists among them), permissions. False
// where the process cannot give it all: a file of another user, a group the
// user is not in, a set-group-id bit the host takes away.
bool carry_over(int old_fd, const struct stat& old, int fd) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  // The owner first: a change of owner clears the set-id bits. The new
  // file's group is compared, not the process's: a directory with the
  // set-group-id bit gives new files its own group.
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
    return false;
#if defined(__linux__)
  if (!carry_attributes(old_fd, fd)) return false;
#else
  (void)old_fd;
#endif
  if (::fchmod(fd, old.st_mode & 07777) != 0 || ::fstat(fd, &now) != 0) return false;
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == (old.st_mode & 07777);
}

// True when the file at path (a symbolic link not followed) is still the
// open file old, and, when one is expected, still that version of it.
bool still_the_file(int dir, const std::string& path, int old_fd, const std::optional<FileIdentity>& expect) {
  struct stat at {
  }, open{};
  if (stat_at(dir, path, false, at) != 0 || ::fstat(old_fd, &open) != 0) return false;
  if (at.st_dev != open.st_dev || at.st_ino != open.st_ino) return false;
  return !expect || facts_of(open).identity() == *expect;
}

// Writes bytes over the file at path. old_back says whether the file holds
// its old bytes afterwards: never changed, or put back whole after a failure.
WriteResult in_place(int dir, const std::string& path, std::string_view bytes, const InPlaceOptions& options,
                     bool& old_back) {
  old_back = true;
  // Not blocking: a named pipe put at the name must not hold the write up.
  Descriptor file(::openat(dir, path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return {errno == ELOOP && options.expect ? WriteResult::kNotTheFileRead : errno};
  const int fd = file.get();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {errno};
  if (!S_ISREG(st.st_mode)) return {WriteResult::kNotOrdinaryFile};
  if (options.expect && facts_of(st).identity() != *options.expect) return {WriteResult::kNotTheFileRead};
  if (options.single_link_only && st.st_nlink > 1) return {EMLINK};

  int err = 0;
  std::string old;
  if (!read_whole(fd, st.st_size, old, err)) return {err};
  const off_t length = static_cast<off_t>(bytes.size());
  if (length > st.st_size) {
    // Room for the whole new length first: a full disk or a size limit is
    // met before any old byte changes.
    err = ::posix_fallocate(fd, 0, length);
    if (err == EOPNOTSUPP || err == EINVAL) err = 0;  // the file system cannot say in advance
    if (err != 0) {
      (void)::ftruncate(fd, st.st_size);
      return {err};
    }
  }
  old_back = false;
  if (pwrite_all(fd, bytes, err)) {
    moment(WriteMoment::InPlaceWritten);
    if (length < st.st_size && ::ftruncate(fd, length) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
  }
  if (err != 0) {
    int again = 0;
    old_back = pwrite_all(fd, old, again) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0;
    (void)::fsync(fd);
    return {err};
  }
  return {file.close()};
}

// The write in place of replace_file, for a file whose owner, group or
// attributes a new file cannot carry: the old bytes go into a file beside it
// first, which stays, and is named in the result, only when the write failed
// half way and the old bytes could not be put back.
WriteResult in_place_keeping_old(int dir, const std::string& path, std::string_view bytes, int old_fd,
                                 const struct stat& old, bool durable) {
  if (old.st_nlink > 1) return {WriteResult::kOwnerNotKept};
  {
    // Another user's file that the process may not write stays theirs.
    Descriptor writable(::openat(dir, path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (writable.get() < 0) return {errno == EACCES || errno == EPERM ? WriteResult::kOwnerNotKept : errno};
  }
  int err = 0;
  std::string before;
  if (!read_whole(old_fd, old.st_size, before, err)) return {err};
  std::string keep_name;
  Descriptor keep(create_beside(dir, path, 0600, keep_name));
  if (keep.get() < 0) return {errno};
  if (pwrite_all(keep.get(), before, err) && durable && ::fsync(keep.get()) != 0) err = errno;
  if (int closed = keep.close(); err == 0) err = closed;
  if (err != 0) {
    ::unlinkat(dir, keep_name.c_str(), 0);
    return {err};
  }
  bool old_back = true;
  struct stat now {};
  InPlaceOptions options;
  options.single_link_only = true;
  if (::fstat(old_fd, &now) == 0) options.expect = facts_of(now).identity();
  WriteResult r = in_place(dir, path, bytes, options, old_back);
  if (r.ok() || old_back)
    ::unlinkat(dir, keep_name.c_str(), 0);
  else
    r.kept = keep_name;
  return r;
}

// Gives the new file temp the name base, which must hold nothing: by the
// rename that refuses a taken name, or, where the file system has none, by
// a second hard link, which is refused at a taken name too, the first then
// removed. 0, EEXIST when the name is taken, or the errno value.
int put_at_free_name(int at, const std::string& temp, const std::string& base) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (::renameat2(at, temp.c_str(), at, base.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
  if (::linkat(at, temp.c_str(), at, base.c_str(), 0) != 0) return errno;
  ::unlinkat(at, temp.c_str(), 0);
  return 0;
}

}  // namespace

int file_facts(int dir, std::string_view name, bool follow, FileFacts& out) {
  struct stat st {};
  int err = stat_at(dir, std::string(name), follow, st);
  if (err == 0) out = facts_of(st);
  return err;
}

void set_write_moment_hook(void (*hook)(WriteMoment)) { g_moment_hook.store(hook); }

WriteResult replace_file(std::string_view name, std::string_view bytes, const ReplaceOptions& options,
                         int dir) {
  std::string path(name);
  if (path.empty()) return {ENOENT};
  if (options.links == Links::ReplaceTarget) {
    if (int err = link_target(dir, path); err != 0) return {err};
  }
  // The directory is opened once, and every name below is taken in it: a
  // directory of the path that is swapped for a link meanwhile cannot move
  // the write elsewhere.
  const std::string parent(directory_part(path));
  const std::string base = path.substr(parent.size());
#ifdef O_PATH
  constexpr int kDirectoryOnly = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  constexpr int kDirectoryOnly = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  Descriptor parent_dir(parent.empty() ? -1 : ::openat(dir, parent.c_str(), kDirectoryOnly));
  if (!parent.empty() && parent_dir.get() < 0) return {errno};
  const int at = parent.empty() ? dir : parent_dir.get();
  struct stat old {};
  int err = stat_at(at, base, false, old);
  const bool had_old = err == 0;
  if (err != 0 && err != ENOENT) return {err};
  if (!had_old && options.expect) return {WriteResult::kNotTheFileRead};
  if (had_old && options.create_only) return {EEXIST};
  err = 0;
  if (had_old) {
    if (S_ISLNK(old.st_mode)) return {ELOOP};
    if (S_ISDIR(old.st_mode)) return {EISDIR};
    if (!S_ISREG(old.st_mode)) return {WriteResult::kNotOrdinaryFile};
  }
  // The old file stays open from here on: it is the one whose owner and
  // attributes the new one takes, and the one that must still be at the
  // name when the new one is renamed there.
  Descriptor old_file(had_old ? ::openat(at, base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                              : -1);
  if (had_old) {
    if (old_file.get() < 0) return {errno == ELOOP ? WriteResult::kNotTheFileRead : errno};
    if (::fstat(old_file.get(), &old) != 0) return {errno};
    if (!S_ISREG(old.st_mode)) return {WriteResult::kNotOrdinaryFile};
    if (options.expect && facts_of(old).identity() != *options.expect) return {WriteResult::kNotTheFileRead};
  }

  HoldEndingSignals hold;
  // The new file is readable by the user alone until it carries the old
  // one's owner, group and permissions.
  std::string temp;
  const int fd = create_beside(at, base, had_old ? 0600 : 0666, temp);
  if (fd < 0) {
    err = errno;
    if (had_old && options.in_place_when_directory_is_closed && (err == EACCES || err == EPERM)) {
      // A file with other links is not written through; the directory's
      // reason stands then.
      bool old_back = true;
      const WriteResult in_place_result =
          in_place(at, base, bytes, InPlaceOptions{true, options.expect}, old_back);
      return in_place_result.error == EMLINK ? WriteResult{err} : in_place_result;
    }
    return {err};
  }
  Descriptor file(fd);
  if (had_old && !carry_over(old_file.get(), old, fd)) {
    (void)file.close();
    ::unlinkat(at, temp.c_str(), 0);
    WriteResult r = in_place_keeping_old(at, base, bytes, old_file.get(), old, options.durable);
    if (!r.kept.empty()) r.kept.insert(0, parent);
    return r;
  }
  pwrite_all(fd, bytes, err);
  if (err == 0 && options.durable && ::fsync(fd) != 0) err = errno;
  if (int closed = file.close(); err == 0) err = closed;
  if (err == 0) moment(WriteMoment::BeforeRename);
  if (err == 0 && had_old && !still_the_file(at, base, old_file.get(), options.expect))
    err = WriteResult::kNotTheFileRead;
  if (err == 0 && options.create_only) {
    err = put_at_free_name(at, temp, base);
  } else if (err == 0 && ::renameat(at, temp.c_str(), at, base.c_str()) != 0) {
    err = errno;
  }
  if (err != 0) ::unlinkat(at, temp.c_str(), 0);
  return {err};
}

WriteResult write_in_place(std::string_view name, std::string_view bytes, const InPlaceOptions& options,
                           int dir) {
  HoldEndingSignals hold;
  bool old_back = true;
  return in_place(dir, std::string(name), bytes, options, old_back);
}

void let_writes_fail_past_size_limit() {
  // A handler rather than SIG_IGN: a started program gets the default
  // action back instead of inheriting the ignored signal.
  struct sigaction action {};
  action.sa_handler = on_file_size_limit;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace platform
