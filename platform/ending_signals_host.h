// SPDX-License-Identifier: MIT
// The part of the holds and of the registered files that every host shares
// (platform/ending_signals.cpp), and what it asks of each host's own part:
// how a signal is taken and acted on, how a file is removed, how a thread
// waits a moment. Only the hosts' ending_signals.cpp include it.
#pragma once

#include <atomic>

namespace platform::held_signals {

// Every piece of state here is reached from a signal handler (on Windows,
// from the console's own thread): lock-free atomics and fixed arrays only.

// The holds now living, and the bit that says an ending signal is being
// acted on. The bit is set only when no hold lives, so while it is set no
// write is between states; a hold that begins then waits.
inline constexpr unsigned kActing = 1u << 31;
extern std::atomic<unsigned> holds;
// The signal that came while a hold lived, 0 for none.
extern std::atomic<int> pending;
// True in the thread acting on a signal: a handler of the program's that
// writes a file on its way out holds the signals off again without waiting
// for itself.
extern thread_local bool acting_here;

// Takes the acting bit when no hold lives; true when this caller is to act.
bool take_acting();
// Begins a hold; once a signal waits, no new hold begins: the ones living
// end, the signal is acted on, and only a program that goes on after it
// begins this one.
void begin_hold();
// Ends a hold; the last one to end acts on a signal that waits.
void end_hold();
// Removes every registered file; safe in a signal handler.
void remove_registered();

// By the host: acts on the pending signal, with the acting bit taken.
void act_on_pending();
// By the host: removes a file, or an empty directory; safe in a signal
// handler.
void remove_one(int dir, const char* name);
// By the host: puts its handler in front of the ending signals, once for
// each signal (again after the program put one of its own over it).
void take_ending_signals();
// By the host: waits about a millisecond.
void pause_briefly();

}  // namespace platform::held_signals
