// SPDX-License-Identifier: MIT
// The host's implementations of the file, directory, process and error
// services; HostSession installs them, and tests of whole runs on real files
// may install them too.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dir_fd.h"
#include "platform/dirsearch.h"
#include "platform/errstream.h"
#include "platform/filesystem.h"
#include "platform/name_registry.h"
#include "platform/process.h"
#include "platform/safe_write.h"

namespace platform {

// The host's files and the directory search of one directory. That is the
// current directory, or the directory the object is rooted at: names are
// then resolved against it, as openat resolves them, and the process's
// current directory is never changed to reach it. Several threads can so
// check files in different directories at once, each with an object of its
// own (one object serves one thread at a time).
//
// Names cross here between the system's form and the host's, by the
// object's own listing, the one its search made last, or by the registry
// of a listing another object made of the same directory.
// The host's listing: the names of the ordinary files of the open directory
// dir that match pattern, in the host's own order.
std::vector<std::string> matching_files(int dir, std::string_view pattern);

class HostFiles : public FileSystem, public DirSearch {
 public:
  // From now on names are resolved against the open directory dir_fd, which
  // the caller keeps open meanwhile; AT_FDCWD is the current directory.
  void set_root(int dir_fd) { root_ = dir_fd; }
  int root() const { return root_; }

  std::unique_ptr<InputFile> open_read(std::string_view name) override;
  std::unique_ptr<OutputFile> create(std::string_view name) override;
  bool same_file(std::string_view a, std::string_view b) override;
  // Searches the root directory.
  int findfirst(std::string_view pattern, int attrib, FindRecord& rec) override;
  // How many entries the last search found.
  std::size_t found_last() const { return found_last_; }

  // The host's name for a name the system holds.
  std::string host_name(std::string_view system_name) const { return names_->host_name(system_name); }
  // Makes these host names the listing that names go back by, as a search
  // that found just them would, and returns their system names in the same
  // order.
  std::vector<std::string> adopt_listing(std::span<const std::string> host_names) {
    return own_names().adopt_listing(host_names);
  }
  // The registry names go by now, for other objects that serve the same
  // directory (on other threads, say): it is never changed once handed
  // out, and a later listing of this object builds a registry of its own.
  std::shared_ptr<const NameRegistry> share_names() {
    shared_ = true;
    return names_;
  }
  // Names go by this registry, which another object built, from now on.
  void use_names(std::shared_ptr<const NameRegistry> names) {
    names_ = std::move(names);
    own_.reset();
  }

 private:
  // A registry that this object alone holds, to take a new listing.
  NameRegistry& own_names();

  int root_ = AT_FDCWD;
  std::shared_ptr<NameRegistry> own_ = std::make_shared<NameRegistry>();
  std::shared_ptr<const NameRegistry> names_ = own_;
  bool shared_ = false;  // names_ has been handed out
  std::size_t found_last_ = 0;
};

// The facts (its device and file number) of the ordinary file open on
// descriptor fd (0 for standard input, 1 for standard output); none for a
// terminal, a pipe or a descriptor that is not open.
std::optional<FileFacts> open_file_facts(int fd);

// A directory held open to root a HostFiles at.
class OpenDirectory {
 public:
  enum class Use {
    Files,    // its files are opened by name: as changing into it asks, it must be searchable
    Listing,  // its entries are listed as well: it must be readable too
  };
  // Opens the directory at path (a host path). fd() is -1 and error() the
  // errno value when it cannot be used so; the value is the one changing
  // into it (and, for a listing, opening it) would have failed with.
  OpenDirectory(const std::string& path, Use use);
  ~OpenDirectory();
  OpenDirectory(const OpenDirectory&) = delete;
  OpenDirectory& operator=(const OpenDirectory&) = delete;

  int fd() const { return fd_; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// eck's files and directory search: one HostFiles on the current directory,
// and the editor start that names files by it.
HostFiles& host_files();
DirSearch& host_dirs();  // host_files() as the directory search
Process& host_process();

// The program's command-line arguments as host names, argv[0] first. On
// Windows they are taken again from the UTF-16 command line, as UTF-8: the
// argv the C runtime gives is in the ANSI code page, which loses what it
// lacks.
std::vector<std::string> host_arguments(int argc, char** argv);
// The same, with an argc and argv over them for code that takes those.
class HostArgv {
 public:
  HostArgv(int argc, char** argv) : args_(host_arguments(argc, argv)) {
    for (std::string& a : args_) pointers_.push_back(a.data());
    pointers_.push_back(nullptr);
  }
  HostArgv(const HostArgv&) = delete;
  HostArgv& operator=(const HostArgv&) = delete;
  int argc() const { return static_cast<int>(args_.size()); }
  char** argv() { return pointers_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> pointers_;
};
// The processors this process may run on (at least 1).
int online_processors();
// Standard input, output and error carry bytes as they are, and a console
// among them shows UTF-8 text, for the rest of the run.
void prepare_standard_streams();
// Reads at most into.size() bytes of standard input, waiting until some
// come: how many, 0 at its end, or -1 with errno set.
long read_standard_input(std::span<char> into);
// A new directory that only this user can read, under the temporary
// directory, its name beginning with stem; empty, with errno set, when none
// could be made.
std::string make_private_directory(const std::string& stem);

// The characters that end a directory's part of a path: '/' on Linux, '/'
// and '\' on Windows.
std::string_view path_separators();
// Whether a directory's entries are named by the directory's path and the
// entry's name with no separator between: a drive alone ("Z:") on Windows
// names that drive's current directory, whose entry x.eds is "Z:x.eds"
// ("Z:\x.eds" is in the drive's root).
bool names_follow_directly(std::string_view directory);

// A host name as a path of the C++ file system library, and back.
std::filesystem::path host_path(const std::string& host_name);
std::string host_string(const std::filesystem::path& path);
// A C stream on the file of that host name, opened with an fopen mode ("wb").
std::FILE* open_host_stream(const std::string& host_name, const char* mode);

// Runs program, looked up along PATH, with argv as its whole argument list
// (argv[0] fills the program-name slot) and no shell in between, and waits
// for it; meanwhile the interrupt and quit keys are the program's alone.
// Its exit status; 128 + N when signal N ended it; -1 when it could not be
// started.
//
// own_group: on POSIX the program runs in a process group of its own, which
// is handed the terminal while it runs (and stops and continues with the
// caller's job). Once the program has ended, however it ended (killed
// included), whatever is left of its group is ended too: the editor that
// eck-edit started, when eck-edit itself was killed, would otherwise go on
// running on the terminal under the caller's screen. eck's editor start
// asks for it; eck-edit, itself such a program, keeps its editor in its own
// group. Windows has no such groups; there the flag changes nothing.
int run_and_wait(const std::string& program, const std::vector<std::string>& argv, bool own_group = false);
// Why run_and_wait could not start program, for the user, where the host
// knows more than that it was not there (on Windows: the name is a batch
// file, which is never run, and the program to name instead in setting,
// where the user named the editor: "VISUAL or EDITOR"); empty else.
std::string why_not_started(const std::string& program, std::string_view setting);

// How the last run_and_wait of this thread ended, for the note that says
// why a program did not run well.
struct RunEnd {
  int start_error = 0;  // the errno value when it could not be started; ENOENT: found nowhere
  int status = 0;       // its exit status when it ended on its own
  int signal = 0;       // the signal that ended it, or 0
};
RunEnd last_run_end();
void set_last_run_end(const RunEnd& end);

// The note for an editor that did not run well, in one line: why it could
// not be started (found neither along PATH nor beside this program), or the
// status it ended with, or the signal that ended it; in the user's language
// and in the messages' character set. Control characters of the name are
// shown as \xHH.
std::string run_end_note(std::string_view program, const RunEnd& end);

// A file name for a program's command line: one that begins with '-' or '+'
// (which common editors take for an option or a command) gets the host's
// "this directory" in front, naming the same file.
std::string as_file_argument(std::string host);

// The standard error stream. While held (the screen is up on the terminal
// that standard error also writes to) messages are kept and written when
// released; otherwise they go out at once.
class HostErrorStream : public ErrorStream {
 public:
  void write(std::string_view text) override;
  void hold(bool on);
  void release();  // writes what was kept and stops holding
  // Writes what was kept, for a run that a signal ends: only what is safe
  // in a signal handler. The kept text is changed with those signals
  // blocked, so the handler never sees it half changed.
  void release_from_signal_handler();

 private:
  bool held_ = false;
  std::string kept_;
};
// The process's one standard error stream, and so one object for the
// process: eck's session holds and releases it on eck's one thread, and the
// handler of an ending signal, which can be given no object, writes what it
// holds. The batch checker's workers never reach it; each keeps its check's
// messages in its runner and the calling thread writes them.
HostErrorStream& host_errors();

}  // namespace platform
