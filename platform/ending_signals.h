// SPDX-License-Identifier: MIT
// The signals sent to end the program (interrupt, terminate, hang-up, quit,
// a broken pipe, and the others whose default action ends it), held off
// while a file is between its old and its new state.
//
// While a HoldEndingSignals lives in any thread, such a signal waits; once
// the last one goes, the signal is acted on as it would have been: the files
// registered with RemovedOnEndingSignal are removed, then the handler the
// program had for it runs, or the program ends by the signal's default
// action (with the status a shell shows for it). A thread that begins a hold
// after such a signal has come waits for the end instead of starting a new
// write. A signal the program ignores stays ignored.
//
//   {
//     platform::HoldEndingSignals hold;
//     ... create the temporary file, write it, rename it over the old name ...
//   }  // a TERM that came meanwhile ends the program here
//
// A program with handlers of its own for these signals installs them before
// its first hold: each hold puts its own handler in front of the one it
// finds and passes the signal on to it once the file is whole. That handler
// is expected to end the program; one that lets it go on still finds the
// registered files removed.
//
// On Windows the console's control events (Ctrl-C, Ctrl-Break, the window
// closed, the user logging off, the system shutting down) wait the same
// way, and the registered files are removed before the process ends.
#pragma once

#include <string_view>

#ifndef _WIN32
#include <signal.h>
#endif

namespace platform {

class HoldEndingSignals {
 public:
  HoldEndingSignals();
  ~HoldEndingSignals();
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
#ifndef _WIN32
  sigset_t saved_;
#endif
};

// A scratch file that must not outlive the program when an ending signal
// ends it (a copy of standard input, a backup kept across several writes),
// or a scratch directory. The files go in the order of their slots, which
// are taken lowest first, and a directory goes only when it is empty by
// then: register it after the files it holds. Registering takes the ending
// signals as a hold does, so the file goes whenever such a signal ends the
// program, held off or not.
// The name is taken inside the directory dir (AT_FDCWD: the current one; an
// open directory must stay open while the file is registered) and kept as
// given, so it is removed even when the current directory changed. The
// object forgets the file when it goes; it does not remove it then.
// At most 64 files are registered at once, with names of at most 4095
// bytes: registered() says whether this one is.
class RemovedOnEndingSignal {
 public:
  RemovedOnEndingSignal(int dir, std::string_view name);
  ~RemovedOnEndingSignal();
  RemovedOnEndingSignal(const RemovedOnEndingSignal&) = delete;
  RemovedOnEndingSignal& operator=(const RemovedOnEndingSignal&) = delete;

  bool registered() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};

}  // namespace platform
