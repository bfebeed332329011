// SPDX-License-Identifier: MIT
#include "platform/ending_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/ending_signals_host.h"

namespace platform {

namespace held_signals {

void remove_one(int dir, const char* name) {
  // A directory is refused by unlink (EISDIR, or EPERM where POSIX says so).
  if (::unlinkat(dir, name, 0) != 0 && (errno == EISDIR || errno == EPERM)) ::unlinkat(dir, name, AT_REMOVEDIR);
}

void pause_briefly() {
  struct timespec t {
    0, 1'000'000L
  };
  ::nanosleep(&t, nullptr);
}

namespace {

// The signals whose default action ends the program and that another
// program or the terminal sends to end it. (Those of a fault in the program
// itself are left to their handlers, as are the profilers' timers.)
constexpr int kEnding[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU};

std::mutex g_install_lock;
// Set once a signal is being handed to its default action, which ends the
// program: from then on no thread puts the handler back in front of it.
std::atomic<bool> g_ending{false};
struct sigaction g_previous[NSIG];  // what each signal had before ours

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEnding) sigaddset(&set, sig);
  return set;
}

// With the acting bit taken: the registered files removed, then the signal
// handed to what the program had for it.
void act(siginfo_t* info, void* context) {
  const int sig = pending.exchange(0);
  if (sig <= 0 || sig >= NSIG) {
    holds.fetch_and(~kActing);
    return;
  }
  acting_here = true;
  remove_registered();
  const struct sigaction previous = g_previous[sig];
  if (previous.sa_flags & SA_SIGINFO) {
    siginfo_t none;
    std::memset(&none, 0, sizeof none);
    none.si_signo = sig;
    previous.sa_sigaction(sig, info ? info : &none, context);
  } else if (previous.sa_handler == SIG_DFL) {
    g_ending.store(true);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    // Another thread starting a hold may have put the handler back in front
    // just before: the default action is set again until it ends the program.
    for (int tries = 0; tries < 8; ++tries) {
      ::sigaction(sig, &dfl, nullptr);
      ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
      ::raise(sig);
    }
    ::_exit(128 + sig);  // reached only when the signal could not end the program
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  }
  // The program's handler let it go on: writes may begin again, and a
  // signal that came meanwhile is acted on now.
  acting_here = false;
  holds.fetch_and(~kActing);
  if (pending.load() != 0 && take_acting()) act(nullptr, nullptr);
}

extern "C" void on_signal_while_writing(int sig, siginfo_t* info, void* context) {
  const int saved = errno;
  pending.store(sig);
  if (take_acting()) act(info, context);
  errno = saved;
}

bool is_ours(const struct sigaction& a) {
  return (a.sa_flags & SA_SIGINFO) && a.sa_sigaction == on_signal_while_writing;
}

// Puts the handler in front of whatever each signal has now (once, and again
// after the program installed a handler of its own over it).
void install() {
  std::lock_guard<std::mutex> lock(g_install_lock);
  struct sigaction ours {};
  ours.sa_sigaction = on_signal_while_writing;
  ours.sa_mask = ending_set();
  for (int sig : kEnding) {
    if (g_ending.load()) return;
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0 || is_ours(now)) continue;
    const bool handled = (now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL;
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) continue;
    g_previous[sig] = now;
    // The system calls the signal breaks off are those the program's own
    // handler broke off; where it had none, none (it ended the program).
    ours.sa_flags = SA_SIGINFO | (handled ? (now.sa_flags & SA_RESTART) : SA_RESTART);
    ::sigaction(sig, &ours, nullptr);
  }
}

}  // namespace

void act_on_pending() { act(nullptr, nullptr); }

void take_ending_signals() { install(); }

}  // namespace held_signals

using namespace held_signals;

HoldEndingSignals::HoldEndingSignals() {
  take_ending_signals();
  // The holding thread takes none of them itself: a handler that is not
  // ours (one installed over ours since) could not run in the middle.
  const sigset_t set = ending_set();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
  begin_hold();
}

HoldEndingSignals::~HoldEndingSignals() {
  end_hold();
  // A signal that waited on this thread's mask comes now, and is acted on
  // at once.
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace platform
