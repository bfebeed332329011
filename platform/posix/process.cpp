// SPDX-License-Identifier: MIT
// Starting the editor: looked up along PATH, its argument list passed as it
// is with no shell in between, the checker waiting for it with the terminal
// handed over.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host_services.h"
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
// editor's, is put aside too. Everything is put back when the wait ends.
class SignalsWhileWaiting {
 public:
  SignalsWhileWaiting() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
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
    return set;
  }

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
  struct sigaction saved_tstp_ {};
};

}  // namespace

// A name that begins with '-' or '+' would be taken by common editors for an
// option or a command; "./" in front names the same file.
std::string as_file_argument(std::string host) {
  if (!host.empty() && (host[0] == '-' || host[0] == '+')) host.insert(0, "./");
  return host;
}

int run_and_wait(const std::string& program, const std::vector<std::string>& argv_text) {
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
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  int spawned = 0;
  {
    // A signal that ends the checker from here on passes to the editor.
    terminal_mode::EndingSignalsBlocked blocked;
    spawned = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    if (spawned == 0) terminal_mode::child_started(pid);
  }
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) return -1;  // not found, or could not be started

  // Without WUNTRACED a stopped editor does not end the wait; it goes on
  // once the editor has continued and finished.
  int status = 0;
  pid_t waited = 0;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  terminal_mode::child_ended();
  if (waited < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
}


}  // namespace platform
