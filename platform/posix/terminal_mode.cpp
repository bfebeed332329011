// SPDX-License-Identifier: MIT
#include "platform/posix/terminal_mode.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace platform::terminal_mode {

namespace {

// Signals sent to end the program. Each gives the terminal back, then ends
// the program with the status a shell gives for that signal.
constexpr int kEnding[] = {SIGHUP, SIGINT,  SIGQUIT, SIGTERM, SIGPIPE, SIGALRM,
                           SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF};
// Signals of a fault in the program itself. They give the terminal back too,
// then leave the fault to whatever handled it before (the default action,
// which may dump core, or a sanitizer's report).
constexpr int kCrash[] = {SIGILL, SIGABRT, SIGFPE, SIGSEGV, SIGBUS};

// How long a program the terminal was handed to is waited for after it has
// been killed.
constexpr int kChildKillMs = 1000;

// The state the handlers reach.
volatile std::sig_atomic_t g_active = 0;     // the terminal is in the program's mode now
volatile std::sig_atomic_t g_taken = 0;      // the terminal belongs to the program (not handed over)
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile pid_t g_child = 0;  // the program the terminal is handed to, while it runs
volatile pid_t g_child_group = 0;  // its process group, when it has one of its own
volatile std::sig_atomic_t g_terminal_to_group = 0;  // the terminal is that group's now
volatile std::sig_atomic_t g_child_grace_ms = kChildGraceMs;
char g_enter[512];
std::size_t g_enter_len = 0;
char g_leave[1024];
std::size_t g_leave_len = 0;
struct termios g_saved_mode;  // the user's mode, as found at the first take
struct termios g_raw_mode;
bool g_mode_saved = false;
int g_wake[2] = {-1, -1};
bool g_installed = false;
struct sigaction g_previous[NSIG];  // each crash signal's disposition before ours
void (*volatile g_at_ending)() = nullptr;

void write_all(const char* bytes, std::size_t len) {
  std::size_t done = 0;
  while (done < len) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

void leave_now() {
  write_all(g_leave, g_leave_len);
  if (g_mode_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_mode);
  g_active = 0;
}

void enter_now() {
  if (g_mode_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &g_raw_mode);
  g_active = 1;
  write_all(g_enter, g_enter_len);
}

void wake() {
  if (g_wake[1] >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], "w", 1);
  }
}

// Waits at most ms for the child to end; true when it has.
bool child_gone_within(pid_t child, int ms) {
  for (int waited = 0;; waited += 10) {
    const pid_t r = waitpid(child, nullptr, WNOHANG);
    if (r == child || (r < 0 && errno != EINTR)) return true;
    if (waited >= ms) return false;
    sleep_ms(10);
  }
}

// True while a process of the group is left; those that are this
// program's children (its own, or orphans it took in) are reaped first.
bool group_left(pid_t group) {
  while (waitpid(-group, nullptr, WNOHANG) > 0) {
  }
  return kill(-group, 0) == 0;
}

bool group_gone_within(pid_t group, int ms) {
  for (int waited = 0;; waited += 10) {
    if (!group_left(group)) return true;
    if (waited >= ms) return false;
    sleep_ms(10);
  }
}

// The program the terminal was handed to gets the signal that ends this
// one; one that does not end within the grace time is killed, and so is
// what is left of its group.
void end_child(int sig) {
  const pid_t child = g_child;
  if (child <= 0) return;
  kill(child, sig);
  if (!child_gone_within(child, g_child_grace_ms)) {
    kill(child, SIGKILL);
    child_gone_within(child, kChildKillMs);
  }
  g_child = 0;
  end_group(g_child_group, sig);
  g_child_group = 0;
}

// Ends the program as sig ends it, with the disposition it had before ours
// (the default, which may dump core, or a sanitizer's handler).
void end_as(int sig, const struct sigaction& disposition) {
  sigaction(sig, &disposition, nullptr);
  raise(sig);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + sig);  // reached only when that disposition let the program go on
}

// The run ends at once with the terminal given back, and with the status a
// shell gives a program ended by that signal.
extern "C" void on_ending_signal(int sig) {
  const bool had_child = g_child > 0;
  end_child(sig);
  // The terminal back to this program's group, so that it can be given back
  // to the user.
  if (g_terminal_to_group) tcsetpgrp(STDIN_FILENO, getpgrp());
  g_terminal_to_group = 0;
  // The terminal is given back when the program holds it, and after a
  // child that may have left it in a mode of its own.
  if (g_active || had_child) leave_now();
  if (g_at_ending) g_at_ending();
  _exit(128 + sig);
}

extern "C" void on_crash_signal(int sig, siginfo_t* info, void*) {
  if (g_active) leave_now();
  if (info && info->si_code > 0 && sig != SIGABRT) {
    // A fault of the program: with the old disposition back, the faulting
    // instruction runs again and faults as it would have without us.
    sigaction(sig, &g_previous[sig], nullptr);
    return;
  }
  end_as(sig, g_previous[sig]);
}

// The stop key's signal (or a stop sent to the program): the terminal is
// given back first, then the program stops.
extern "C" void on_stop_signal(int) {
  const int saved = errno;
  if (g_active) leave_now();
  struct sigaction dfl {}, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  raise(SIGTSTP);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);  // stops here until continued
  sigaction(SIGTSTP, &ours, nullptr);
  // A stop the system discards (the process group has no shell to continue
  // it) sends no continue signal: the terminal is taken again all the same.
  if (g_taken && !g_active) {
    g_continued = 1;
    wake();
  }
  errno = saved;
}

// Continued, after a stop of either kind (a stop that cannot be handled
// leaves the terminal as the shell then sets it): the terminal is taken
// again where the program holds it, by the program's own loop.
extern "C" void on_continue_signal(int) {
  const int saved = errno;
  if (g_taken) {
    g_continued = 1;
    wake();
  }
  errno = saved;
}

extern "C" void on_winch(int) {
  const int saved = errno;
  g_resized = 1;
  wake();
  errno = saved;
}

// A signal the program was started with ignored (nohup, a job started in
// the background by a shell without job control) stays ignored.
bool install(int sig, struct sigaction& action, struct sigaction* previous = nullptr) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  if (previous) *previous = old;
  if (old.sa_handler == SIG_IGN) return false;
  return sigaction(sig, &action, nullptr) == 0;
}

void install_handlers() {
  if (g_installed) return;
  g_installed = true;
  if (pipe(g_wake) == 0) {
    for (int fd : g_wake) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  // While one ending signal is handled, the others wait: the terminal is
  // given back and the child ended once.
  for (int sig : kEnding) sigaddset(&sa.sa_mask, sig);
  sa.sa_handler = on_ending_signal;
  for (int sig : kEnding) install(sig, sa);

  struct sigaction crash {};
  sigemptyset(&crash.sa_mask);
  crash.sa_sigaction = on_crash_signal;
  crash.sa_flags = SA_SIGINFO | SA_RESETHAND;
  for (int sig : kCrash) install(sig, crash, &g_previous[sig]);

  struct sigaction other {};
  sigemptyset(&other.sa_mask);
  other.sa_flags = SA_RESTART;
  other.sa_handler = on_stop_signal;
  install(SIGTSTP, other);
  other.sa_handler = on_continue_signal;
  install(SIGCONT, other);
  other.sa_handler = on_winch;
  install(SIGWINCH, other);
}

void keep(std::string_view bytes, char* into, std::size_t room, std::size_t& len) {
  len = std::min(bytes.size(), room);
  if (len > 0) std::memcpy(into, bytes.data(), len);
}

}  // namespace

void sleep_ms(long ms) {
  struct timespec t {
    ms / 1000, (ms % 1000) * 1'000'000L
  };
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void prepare(std::string_view enter, std::string_view leave) {
  EndingSignalsBlocked blocked;
  keep(enter, g_enter, sizeof g_enter, g_enter_len);
  keep(leave, g_leave, sizeof g_leave, g_leave_len);
  install_handlers();
}

void take() {
  EndingSignalsBlocked blocked;
  if (!g_mode_saved && tcgetattr(STDIN_FILENO, &g_saved_mode) == 0) {
    g_raw_mode = g_saved_mode;
    // Every key comes as it is typed, unechoed; Ctrl-C, Ctrl-S and the other
    // special keys come as keys too, the program deciding what they do.
    g_raw_mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK);
    g_raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    g_raw_mode.c_cc[VMIN] = 1;
    g_raw_mode.c_cc[VTIME] = 0;
    g_mode_saved = true;
  }
  g_taken = 1;
  g_continued = 0;
  enter_now();
}

void give_back() {
  EndingSignalsBlocked blocked;
  g_taken = 0;
  if (g_active) leave_now();
}

void child_started(pid_t pid, pid_t group, bool terminal_to_group) {
  g_child_group = group;
  g_terminal_to_group = terminal_to_group;
  g_child = pid;
}

void child_ended() {
  g_child = 0;
  g_child_group = 0;
  g_terminal_to_group = 0;
}

void end_group(pid_t group, int sig) {
  if (group <= 0 || !group_left(group)) return;
  kill(-group, sig);
  kill(-group, SIGCONT);  // a stopped process gets the signal only once it runs
  if (!group_gone_within(group, g_child_grace_ms)) {
    kill(-group, SIGKILL);
    group_gone_within(group, kChildKillMs);
  }
}
void set_child_grace(int ms) { g_child_grace_ms = ms; }

bool take_resized() {
  if (!g_resized) return false;
  g_resized = 0;
  return true;
}

bool take_continued() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

int wake_fd() { return g_wake[0]; }

void drain_wake() {
  if (g_wake[0] < 0) return;
  char drain[64];
  while (::read(g_wake[0], drain, sizeof drain) > 0) {
  }
}

void at_ending_signal(void (*action)()) { g_at_ending = action; }

EndingSignalsBlocked::EndingSignalsBlocked() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEnding) sigaddset(&set, sig);
  pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace platform::terminal_mode
