// SPDX-License-Identifier: MIT
// What the editor bridge asks of the POSIX host.
#include "platform/edit_host.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/posix/terminal_mode.h"
#include "platform/translate.h"

namespace platform::edit_host {

namespace {

// True for a setting that is more than a program's name: it holds white
// space, quotes or other characters a shell gives a meaning to.
bool is_shell_command(std::string_view setting) {
  return setting.find_first_of("|&;<>()$`\\\"' \t\n*?[#~=%") != std::string_view::npos;
}

// The file that name starts: a name with a slash as it is, any other the
// first executable of that name along path.
std::string find_program(const std::string& name, const char* path) {
  if (name.find('/') != std::string::npos) return name;
  std::string_view dirs = path ? path : "";
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

}  // namespace

char path_separator() { return '/'; }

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

std::string terminal_charset() { return nl_langinfo(CODESET); }

bool interactive() { return isatty(STDIN_FILENO) && isatty(STDERR_FILENO); }

void prepare_run() {
  // A file too large for the process's limit fails its write and is said,
  // instead of ending the run half done.
  let_writes_fail_past_size_limit();
  // eck passes the signal that ends it on to eck-edit; eck-edit passes it on
  // to the user's editor and ends only after it, so no editor is left
  // running on the terminal: an editor that does not end on the signal is
  // killed in half the time eck waits for eck-edit. The working copies stay
  // where they are, with whatever the editor saved in them.
  terminal_mode::prepare({}, {});
  terminal_mode::set_child_grace(terminal_mode::kChildGraceMs / 2);
}

std::string_view default_editor() { return "vi"; }

EditorHabits editor_habits(std::string_view) { return {}; }

std::string_view editor_examples() {
  return _("  export EDITOR=nano\n"
           "  export VISUAL='code --wait'     (an editor that returns at once needs\n"
           "                                  its wait option)\n");
}

std::vector<std::string> editor_words(std::string_view setting) {
  // As git runs its editor setting: the shell gets the setting with "$@"
  // after it, the setting again as $0, and the files as $1, $2 ...
  if (is_shell_command(setting)) return {"/bin/sh", "-c", std::string(setting) + " \"$@\"", std::string(setting)};
  return {std::string(setting)};
}

std::string editor_program_name(std::string_view setting, const char* path) {
  const std::size_t start = setting.find_first_not_of(" \t\n");
  if (start == std::string_view::npos) return {};
  const std::size_t stop = setting.find_first_of(" \t\n", start);
  const std::string word(setting.substr(start, stop == std::string_view::npos ? stop : stop - start));
  const std::string program = find_program(word, path);
  if (program.empty()) return {};
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(program.c_str(), nullptr), &std::free);
  std::string_view target = real ? std::string_view(real.get()) : std::string_view(program);
  const std::size_t slash = target.rfind('/');
  return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

}  // namespace platform::edit_host
