// SPDX-License-Identifier: MIT
#include "platform/safe_write.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

// The process's file mode mask as the host reports it, read once; -1 when
// it cannot be known. (Asking umask() itself would change it for a moment,
// which other threads creating files would see.)
int process_umask() {
  static const int mask = [] {
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    const char* at = std::strstr(buf, "\nUmask:");
    if (!at) return -1;
    char* end = nullptr;
    const long value = std::strtol(at + 7, &end, 8);
    return end == at + 7 || value < 0 || value > 0777 ? -1 : static_cast<int>(value);
  }();
  return mask;
}

}  // namespace

std::string WriteResult::reason() const {
  if (error == 0) return {};
  if (error == kNotOrdinaryFile) return "not an ordinary file";
  if (error == ELOOP) return "the name is a symbolic link";
  return std::strerror(error);
}

int file_facts(int dir, std::string_view name, bool follow, FileFacts& out) {
  struct stat st {};
  int err = stat_at(dir, std::string(name), follow, st);
  if (err == 0) out = facts_of(st);
  return err;
}

WriteResult replace_file(std::string_view name, std::string_view bytes, const ReplaceOptions& options,
                         int dir) {
  std::string path(name);
  if (path.empty()) return {ENOENT};
  if (options.links == Links::ReplaceTarget) {
    if (int err = link_target(dir, path); err != 0) return {err};
  }
  struct stat old {};
  int err = stat_at(dir, path, false, old);
  const bool had_old = err == 0;
  if (err != 0 && err != ENOENT) return {err};
  err = 0;
  if (had_old) {
    if (S_ISLNK(old.st_mode)) return {ELOOP};
    if (S_ISDIR(old.st_mode)) return {EISDIR};
    if (!S_ISREG(old.st_mode)) return {WriteResult::kNotOrdinaryFile};
  }

  // The new file is made with the old one's permissions where there is one;
  // only when the mask takes some of them away (or they hold set-id or
  // sticky bits, which a new file does not take) are they set afterwards.
  const mode_t mode = had_old ? (old.st_mode & 0777) : 0666;
  const int mask = process_umask();
  const bool set_mode =
      had_old && (mask < 0 || (mode & static_cast<mode_t>(mask)) != 0 || (old.st_mode & 07000));
  std::string temp;
  int fd = -1;
  for (unsigned attempt = 0; attempt < kNameTries && fd < 0; ++attempt) {
    temp = new_file_name(path, attempt);
    fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    err = errno;
    if (had_old && options.in_place_when_directory_is_closed && (err == EACCES || err == EPERM)) {
      // A file with other links is not written through; the directory's
      // reason stands then.
      const WriteResult in_place = write_in_place(path, bytes, true, dir);
      return in_place.error == EMLINK ? WriteResult{err} : in_place;
    }
    return {err};
  }
  Descriptor file(fd);
  if (had_old) {
    // The owner first: a change of owner clears the set-id bits.
    static const uid_t me = ::geteuid();
    static const gid_t my_group = ::getegid();
    if (old.st_uid != me || old.st_gid != my_group) (void)::fchown(fd, old.st_uid, old.st_gid);
    if (set_mode && ::fchmod(fd, old.st_mode & 07777) != 0) err = errno;
  }
  if (err == 0) pwrite_all(fd, bytes, err);
  if (err == 0 && options.durable && ::fsync(fd) != 0) err = errno;
  if (int closed = file.close(); err == 0) err = closed;
  if (err == 0 && ::renameat(dir, temp.c_str(), dir, path.c_str()) != 0) err = errno;
  if (err != 0) ::unlinkat(dir, temp.c_str(), 0);
  return {err};
}

WriteResult write_in_place(std::string_view name, std::string_view bytes, bool single_link_only, int dir) {
  const std::string path(name);
  // Not blocking: a named pipe put at the name must not hold the write up.
  Descriptor file(::openat(dir, path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return {errno};
  const int fd = file.get();
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {errno};
  if (!S_ISREG(st.st_mode)) return {WriteResult::kNotOrdinaryFile};
  if (single_link_only && st.st_nlink > 1) return {EMLINK};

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
  if (pwrite_all(fd, bytes, err)) {
    if (length < st.st_size && ::ftruncate(fd, length) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
  }
  if (err != 0) {
    int ignored = 0;
    if (pwrite_all(fd, old, ignored)) (void)::ftruncate(fd, static_cast<off_t>(old.size()));
    (void)::fsync(fd);
    return {err};
  }
  return {file.close()};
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
