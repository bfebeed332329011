// SPDX-License-Identifier: MIT
// The terminal's mode and the signals around it: raw keys and the full
// screen taken and given back, and every signal that ends, stops or
// continues the program, or changes the terminal's size. The state the
// signal handlers reach lives in this module alone; its handlers only use
// what is safe in a signal handler.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string_view>

namespace platform::terminal_mode {

// Installs the handlers (once) and keeps the control strings that enter and
// leave the full screen, so that a handler can write them.
void prepare(std::string_view enter, std::string_view leave);

// Takes the terminal: every key as it is typed, unechoed, and the full
// screen entered. The user's mode is read at the first take: a program the
// terminal was handed to may leave it in a mode of its own, and the user
// gets back the mode they had.
void take();
// Gives the terminal back (at the end, or to hand it to another program):
// the full screen left, the user's mode restored. Until the next take, a
// continue signal leaves the terminal alone.
void give_back();

// The program the terminal is handed to (the editor), from its start to its
// end: a signal that ends this program is passed on to it, and the program
// ends only after it, or after a short wait for it. group: the process group
// of its own it runs in (0 when it shares this program's); what is left of
// that group is then ended as well, and the terminal, when it was handed to
// the group (terminal_to_group), is taken back.
void child_started(pid_t pid, pid_t group = 0, bool terminal_to_group = false);
void child_ended();

// Ends what is left of a process group: the signal, then after the grace
// time SIGKILL; members that became this program's children are reaped.
// Only what is safe in a signal handler.
void end_group(pid_t group, int sig);

// How long that program is given to end once the signal has been passed on
// to it, before it is killed. A program that is itself such a program of
// another (eck-edit under eck) gives its own a shorter time, so that its
// child is ended before the program above stops waiting and kills it, which
// would leave the child running on the terminal.
inline constexpr int kChildGraceMs = 1000;
void set_child_grace(int ms);

// Each true once after the terminal's size changed, and after the program
// continued from a stop while it held the terminal (the terminal is then
// to be taken again and the screen drawn whole).
bool take_resized();
bool take_continued();
// A descriptor that becomes readable when one of the above happens, for a
// wait on the keyboard to end; -1 when none could be made.
int wake_fd();
void drain_wake();

// Sleeps ms milliseconds, whatever signals come meanwhile. Safe in a
// signal handler.
void sleep_ms(long ms);

// Called from the handler of a signal that ends the run, after the
// terminal has been given back: only what is safe in a signal handler.
void at_ending_signal(void (*action)());

// The signals sent to end the run (not those of a fault in the program
// itself), blocked while an object lives.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace platform::terminal_mode
