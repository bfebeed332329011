// SPDX-License-Identifier: MIT
// Starting the editor: looked up along PATH, its argument list passed as it
// is with no shell in between, the checker waiting for it with the terminal
// handed over.
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/posix/own_directory.h"
#include "platform/posix/terminal_mode.h"
#include "platform/services.h"

namespace platform {

namespace {

bool is_handler(const struct sigaction& action) {
  return action.sa_handler != SIG_IGN && action.sa_handler != SIG_DFL;
}

// While the editor runs, the interrupt and quit keys are the editor's alone,
// as a shell has it for the program it waits for. A stop key stops the
// checker together with the editor (both continue with the job), so the
// checker's own stop handling, which would redraw its screen over the
// editor's, is put aside too. An editor in a group of its own holds the
// terminal; the checker, in the background meanwhile, may still set the
// terminal's mode and take the terminal back (SIGTTOU ignored). Everything
// is put back when the wait ends.
class SignalsWhileWaiting {
 public:
  SignalsWhileWaiting() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
    sigaction(SIGTTOU, &ignore, &saved_ttou_);
    sigaction(SIGTSTP, nullptr, &saved_tstp_);
    if (is_handler(saved_tstp_)) {
      struct sigaction stop {};
      stop.sa_handler = SIG_DFL;
      sigemptyset(&stop.sa_mask);
      sigaction(SIGTSTP, &stop, nullptr);
    }
  }
  ~SignalsWhileWaiting() {
    sigaction(SIGINT, &saved_int_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
    sigaction(SIGTTOU, &saved_ttou_, nullptr);
    sigaction(SIGTSTP, &saved_tstp_, nullptr);
  }
  SignalsWhileWaiting(const SignalsWhileWaiting&) = delete;
  SignalsWhileWaiting& operator=(const SignalsWhileWaiting&) = delete;

  // The signals the child gets back in their default action: those the
  // checker set aside. A signal the checker was started with ignored stays
  // ignored for the child, as it would under a shell.
  sigset_t defaults_for_child() const {
    sigset_t set;
    sigemptyset(&set);
    if (saved_int_.sa_handler != SIG_IGN) sigaddset(&set, SIGINT);
    if (saved_quit_.sa_handler != SIG_IGN) sigaddset(&set, SIGQUIT);
    if (saved_tstp_.sa_handler != SIG_IGN) sigaddset(&set, SIGTSTP);
    if (saved_ttou_.sa_handler != SIG_IGN) sigaddset(&set, SIGTTOU);
    return set;
  }

  // False when the checker was started with the stop key's signal ignored
  // (no job control above it): it cannot stop with the editor's group.
  bool may_stop() const { return saved_tstp_.sa_handler != SIG_IGN; }

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
  struct sigaction saved_tstp_ {};
  struct sigaction saved_ttou_ {};
};

// The editor's group stopped. Where it holds the terminal, the checker is
// the shell of that group: a stop of the group (the stop key, or a stop
// sent to it) stops the checker's own job too, with the terminal given back
// to it, so that the user's shell takes over; once continued, the group
// gets the terminal again and goes on. A stop for reading or setting the
// terminal comes only of the moment before the terminal was handed over:
// the group goes on at once.
void group_stopped(pid_t group, int sig, bool holds_terminal, const SignalsWhileWaiting& signals) {
  if (!holds_terminal) return;  // it goes on when someone continues it
  if (sig != SIGTTIN && sig != SIGTTOU && signals.may_stop()) {
    tcsetpgrp(STDIN_FILENO, getpgrp());
    raise(SIGTSTP);  // the default action meanwhile: stops here until continued
  }
  tcsetpgrp(STDIN_FILENO, group);
  kill(-group, SIGCONT);
}

// True when a process below root (not root itself, whose stop the wait on it
// sees) is stopped. A stop of the editor's group can hold root in the kernel
// without stopping it: a shell that starts a program waits there for it,
// and the program, stopped before it began, keeps it waiting. Linux lists a
// process's children in /proc; elsewhere nothing is seen.
bool descendant_stopped(pid_t root) {
  std::vector<pid_t> todo{root};
  for (std::size_t i = 0; i < todo.size() && i < 256; ++i) {
    const std::string dir = "/proc/" + std::to_string(todo[i]);
    if (i > 0) {
      std::ifstream stat(dir + "/stat");
      std::string line;
      std::getline(stat, line);
      const std::size_t close = line.rfind(')');
      if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T') return true;
    }
    std::ifstream children(dir + "/task/" + std::to_string(todo[i]) + "/children");
    for (pid_t child = 0; children >> child;) todo.push_back(child);
  }
  return false;
}

// Orphans of the editor's group (an editor whose parent was killed) become
// the checker's children while it waits, so that it can reap them; Linux
// only. Put back as it was when the wait ends.
class TakingInOrphans {
 public:
  explicit TakingInOrphans(bool on) {
#ifdef PR_SET_CHILD_SUBREAPER
    if (on && prctl(PR_GET_CHILD_SUBREAPER, &saved_) == 0 && !saved_) set_ = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
#else
    (void)on;
#endif
  }
  ~TakingInOrphans() {
#ifdef PR_SET_CHILD_SUBREAPER
    if (set_) prctl(PR_SET_CHILD_SUBREAPER, 0);
#endif
  }
  TakingInOrphans(const TakingInOrphans&) = delete;
  TakingInOrphans& operator=(const TakingInOrphans&) = delete;

 private:
  int saved_ = 0;
  bool set_ = false;
};

}  // namespace

// A name that begins with '-' or '+' would be taken by common editors for an
// option or a command; "./" in front names the same file.
std::string as_file_argument(std::string host) {
  if (!host.empty() && (host[0] == '-' || host[0] == '+')) host.insert(0, "./");
  return host;
}

std::string why_not_started(const std::string&, std::string_view) { return {}; }

int run_and_wait(const std::string& program, const std::vector<std::string>& argv_text, bool own_group) {
  if (program.empty()) return -1;
  std::vector<char*> argv;
  argv.reserve(argv_text.size() + 1);
  for (const auto& a : argv_text) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  SignalsWhileWaiting signals;
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  sigset_t defaults = signals.defaults_for_child();
  sigset_t no_mask;
  sigemptyset(&no_mask);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &no_mask);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (own_group) {
    posix_spawnattr_setpgroup(&attr, 0);  // a group numbered after the program
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);
  // The terminal goes to the group where it is the checker's own group's.
  const bool hand_terminal = own_group && isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
  TakingInOrphans orphans(own_group);

  pid_t pid = -1;
  int spawned = 0;
  {
    // A signal that ends the checker from here on passes to the editor.
    terminal_mode::EndingSignalsBlocked blocked;
    spawned = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    // Not along PATH: a program beside this one (eck, eck-lint and eck-edit
    // are built and installed in one directory), but never one from the
    // current directory.
    if (spawned == ENOENT && program.find('/') == std::string::npos) {
      const std::string beside = own_directory();
      if (!beside.empty()) {
        const std::string there = beside + program;
        if (::access(there.c_str(), X_OK) == 0)
          spawned = posix_spawn(&pid, there.c_str(), nullptr, &attr, argv.data(), environ);
      }
    }
    if (spawned == 0) {
      terminal_mode::child_started(pid, own_group ? pid : 0, hand_terminal);
      if (hand_terminal) tcsetpgrp(STDIN_FILENO, pid);
    }
  }
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {  // not found, or could not be started
    set_last_run_end({spawned, 0, 0});
    return -1;
  }

  // A stopped editor does not end the wait; it goes on once the editor has
  // continued and finished.
  int status = 0;
  pid_t waited = 0;
  for (;;) {
    // Where the group holds the terminal, its stops are looked for below the
    // program too, a few times a second. No wait can block for them: a stop
    // is told only to the stopped process's parent (a shell the editor
    // started, say, which the stop keeps waiting in the kernel), never to
    // this program, so they are looked for in /proc between the looks at the
    // program's own end. Without the terminal the wait blocks.
    waited = waitpid(pid, &status, own_group ? WUNTRACED | (hand_terminal ? WNOHANG : 0) : 0);
    if (waited < 0 && errno == EINTR) continue;
    if (waited == 0) {
      if (descendant_stopped(pid))
        group_stopped(pid, SIGTSTP, true, signals);
      else
        terminal_mode::sleep_ms(100);
      continue;
    }
    if (waited == pid && WIFSTOPPED(status)) {
      group_stopped(pid, WSTOPSIG(status), hand_terminal, signals);
      continue;
    }
    break;
  }
  if (own_group) {
    terminal_mode::EndingSignalsBlocked blocked;
    if (hand_terminal) tcsetpgrp(STDIN_FILENO, getpgrp());
    terminal_mode::child_ended();
    // What the program left of its group: an editor of a program that was
    // killed, or one that its program left running.
    terminal_mode::end_group(pid, SIGTERM);
  } else {
    terminal_mode::child_ended();
  }
  if (waited < 0) {
    set_last_run_end({errno, 0, 0});
    return -1;
  }
  if (WIFEXITED(status)) {
    set_last_run_end({0, WEXITSTATUS(status), 0});
    return WEXITSTATUS(status);
  }
  set_last_run_end({0, 1, WIFSIGNALED(status) ? WTERMSIG(status) : 0});
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}


}  // namespace platform
