// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "edit/edit_host.h"
#include "edit/edit_session.h"
#include "platform/posix/terminal_mode.h"

namespace edit::host {

int read_file(const std::string& name, bool follow, std::string& out) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  out.clear();
  char buf[64 * 1024];
  while (err == 0) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      err = errno;
    }
  }
  ::close(fd);
  return err;
}

int write_new(const std::string& path, std::string_view bytes, bool writable) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, writable ? 0600 : 0400);
  if (fd < 0) return errno;
  int err = 0;
  while (err == 0 && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0)
      bytes.remove_prefix(static_cast<std::size_t>(n));
    else if (n < 0 && errno != EINTR)
      err = errno;
    else if (n == 0)
      err = EIO;
  }
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

std::string make_private_directory(const std::string& base, bool beside_file) {
  std::string tmpl = (base.empty() ? std::string("/tmp") : base) + (beside_file ? "/.eck-edit-XXXXXX" : "/eck-edit-XXXXXX");
  return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
}

std::optional<std::uint64_t> free_space(const std::string& path) {
  struct statvfs fs {};
  if (::statvfs(path.c_str(), &fs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

bool make_directory(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

std::string make_keeping_file(const std::string& prefix) {
  constexpr std::string_view kSuffix = "~XXXXXX";
  std::string name = prefix + std::string(kSuffix);
  int fd = ::mkstemp(name.data());
  if (fd < 0 && errno == ENAMETOOLONG) {
    // The file's own name leaves no room for the suffix: a shorter part of
    // it, cut where a character begins, still tells whose text it holds.
    const std::size_t slash = prefix.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : prefix.substr(0, slash + 1);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    const long most = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    const std::size_t room = (most > 0 ? static_cast<std::size_t>(most) : 255) - kSuffix.size();
    std::size_t cut = std::min(room, prefix.size() - start);
    while (cut > 0 && (static_cast<unsigned char>(prefix[start + cut]) & 0xC0) == 0x80) --cut;
    if (cut == 0) {
      errno = ENAMETOOLONG;
      return {};
    }
    name = prefix.substr(0, start + cut) + std::string(kSuffix);
    fd = ::mkstemp(name.data());
  }
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

bool is_link(const std::string&, const platform::FileFacts& facts) { return S_ISLNK(facts.mode); }

// A file without write bits is read-only even for the superuser, as editors
// treat it.
bool may_write(const std::string& name, const platform::FileFacts& facts) {
  return (facts.mode & 0222) != 0 && ::access(name.c_str(), W_OK) == 0;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string temp_base() {
  const std::string tmp = environment("TMPDIR");
  return tmp.empty() ? "/tmp" : tmp;
}

bool shift_jis_terminal() { return is_shift_jis_charset(nl_langinfo(CODESET)); }

bool interactive() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

void prepare_run() {
  // A file too large for the process's limit fails its write and is said,
  // instead of ending the run half done.
  platform::let_writes_fail_past_size_limit();
  // eck passes the signal that ends it on to eck-edit; eck-edit passes it on
  // to the user's editor and ends only after it, so no editor is left
  // running on the terminal: an editor that does not end on the signal is
  // killed in half the time eck waits for eck-edit. The working copies stay
  // where they are, with whatever the editor saved in them.
  platform::terminal_mode::prepare({}, {});
  platform::terminal_mode::set_child_grace(platform::terminal_mode::kChildGraceMs / 2);
}

}  // namespace edit::host
