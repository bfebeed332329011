// SPDX-License-Identifier: MIT
#include "platform/ending_signals.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <windows.h>

#include "platform/dir_fd.h"
#include "platform/windows/roots.h"
#else
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

// Every piece of state here is reached from a signal handler (on Windows,
// from the console's own thread): lock-free atomics and fixed arrays only.

// The holds now living, and the bit that says an ending signal is being
// acted on. The bit is set only when no hold lives, so while it is set no
// write is between states; a hold that begins then waits.
constexpr unsigned kActing = 1u << 31;
std::atomic<unsigned> g_holds{0};
// The signal that came while a hold lived, 0 for none.
std::atomic<int> g_pending{0};

// The registered files. A slot goes free → filling → ready, and back to
// free when its owner forgets it; the handler takes a ready one to removing
// and leaves it removed, so that a slot is never reused while its owner
// holds it.
constexpr int kSlots = 64;
constexpr std::size_t kNameRoom = 4096;
enum SlotState : int { kFree, kFilling, kReady, kRemoving, kRemoved };
struct Slot {
  std::atomic<int> state{kFree};
  int dir = AT_FDCWD;
  char name[kNameRoom];
};
Slot g_slots[kSlots];

void remove_one(int dir, const char* name);

void remove_registered() {
  for (Slot& slot : g_slots) {
    int ready = kReady;
    if (!slot.state.compare_exchange_strong(ready, kRemoving)) continue;
    remove_one(slot.dir, slot.name);
    slot.state.store(kRemoved);
  }
}

void pause_briefly();

// Takes the acting bit when no hold lives; true when this caller is to act.
bool take_acting() {
  unsigned idle = 0;
  return g_holds.compare_exchange_strong(idle, kActing);
}

void act_on_pending();

// True in the thread acting on a signal: a handler of the program's that
// writes a file on its way out holds the signals off again without waiting
// for itself.
thread_local bool t_acting = false;

void end_hold() {
  if (g_holds.fetch_sub(1) - 1 == 0 && g_pending.load() != 0 && take_acting()) act_on_pending();
}

// Begins a hold. Once a signal waits, no new hold begins: the ones living
// end, the signal is acted on, and only a program that goes on after it
// begins this one.
void begin_hold() {
  if (t_acting) {
    g_holds.fetch_add(1);
    return;
  }
  for (;;) {
    const unsigned before = g_holds.fetch_add(1);
    if ((before & kActing) == 0 && g_pending.load() == 0) return;
    end_hold();
    while ((g_holds.load() & kActing) != 0 || g_pending.load() != 0) pause_briefly();
  }
}

}  // namespace

RemovedOnEndingSignal::RemovedOnEndingSignal(int dir, std::string_view name) {
  if (name.empty() || name.size() >= kNameRoom || name.find('\0') != std::string_view::npos) return;
  for (int i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!g_slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    Slot& slot = g_slots[i];
    slot.dir = dir;
    std::memcpy(slot.name, name.data(), name.size());
    slot.name[name.size()] = '\0';
    slot.state.store(kReady);
    slot_ = i;
    return;
  }
}

RemovedOnEndingSignal::~RemovedOnEndingSignal() {
  if (slot_ < 0) return;
  std::atomic<int>& state = g_slots[slot_].state;
  for (;;) {
    int seen = state.load();
    if (seen != kRemoving && state.compare_exchange_strong(seen, kFree)) return;
    pause_briefly();  // the handler is removing it in another thread
  }
}

#ifndef _WIN32

namespace {

// The signals whose default action ends the program and that another
// program or the terminal sends to end it. (Those of a fault in the program
// itself are left to their handlers, as are the profilers' timers.)
constexpr int kEnding[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU};

std::mutex g_install_lock;
struct sigaction g_previous[NSIG];  // what each signal had before ours

void remove_one(int dir, const char* name) { ::unlinkat(dir, name, 0); }

void pause_briefly() {
  struct timespec t {
    0, 1'000'000L
  };
  ::nanosleep(&t, nullptr);
}

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kEnding) sigaddset(&set, sig);
  return set;
}

// With the acting bit taken: the registered files removed, then the signal
// handed to what the program had for it.
void act(siginfo_t* info, void* context) {
  const int sig = g_pending.exchange(0);
  if (sig <= 0 || sig >= NSIG) {
    g_holds.fetch_and(~kActing);
    return;
  }
  t_acting = true;
  remove_registered();
  const struct sigaction previous = g_previous[sig];
  if (previous.sa_flags & SA_SIGINFO) {
    siginfo_t none;
    std::memset(&none, 0, sizeof none);
    none.si_signo = sig;
    previous.sa_sigaction(sig, info ? info : &none, context);
  } else if (previous.sa_handler == SIG_DFL) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // reached only when the signal could not end the program
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  }
  // The program's handler let it go on: writes may begin again, and a
  // signal that came meanwhile is acted on now.
  t_acting = false;
  g_holds.fetch_and(~kActing);
  if (g_pending.load() != 0 && take_acting()) act(nullptr, nullptr);
}

void act_on_pending() { act(nullptr, nullptr); }

extern "C" void on_signal_while_writing(int sig, siginfo_t* info, void* context) {
  const int saved = errno;
  g_pending.store(sig);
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
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  ours.sa_mask = ending_set();
  for (int sig : kEnding) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0 || is_ours(now)) continue;
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) continue;
    g_previous[sig] = now;
    ::sigaction(sig, &ours, nullptr);
  }
}

}  // namespace

HoldEndingSignals::HoldEndingSignals() {
  install();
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

#else  // _WIN32

namespace {

void remove_one(int dir, const char* name) { DeleteFileW(windows::path_in(dir, name).c_str()); }

void pause_briefly() { Sleep(1); }

// The console's thread acts on the event; a hold that ends first leaves the
// bit to it.
void act_on_pending() { g_holds.fetch_and(~kActing); }

// Runs on a thread of its own that the console starts for the event: it
// waits for the holds to end, then lets the next handler (in the end the
// default, which ends the process) have the event.
BOOL WINAPI on_control(DWORD event) {
  g_pending.store(1);
  while (!take_acting()) pause_briefly();
  g_pending.store(0);
  // These end the process whatever its handlers say: the files go, and no
  // write begins again. Ctrl-C and Ctrl-Break may be taken by a handler
  // that lets the program go on (eck's, while an editor it started runs),
  // so those leave the files to the program and let writes go on.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    remove_registered();
  } else {
    g_holds.fetch_and(~kActing);
  }
  return FALSE;
}

std::once_flag g_installed;

}  // namespace

HoldEndingSignals::HoldEndingSignals() {
  std::call_once(g_installed, [] { SetConsoleCtrlHandler(on_control, TRUE); });
  begin_hold();
}

HoldEndingSignals::~HoldEndingSignals() { end_hold(); }

#endif

}  // namespace platform
