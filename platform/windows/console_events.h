// SPDX-License-Identifier: MIT
// The console's control events (Ctrl-C, Ctrl-Break, the window closed, the
// user logging off, the system shutting down) as every program meets them,
// through one handler (platform/windows/ending_signals.cpp), the host's one
// place where the run is ended by them, which first waits for the writes
// held off by HoldEndingSignals:
// - while a program this one started runs (the editor), Ctrl-C and
//   Ctrl-Break are that program's alone: this one goes on and hears how it
//   ended;
// - on every other event the console's output code page is put back as the
//   program found it before the process ends.
#pragma once

namespace platform::windows {

// The exit status of a console program ended by Ctrl-C.
inline constexpr unsigned kControlCExit = 0xC000013AU;

// Installs the handler, once; safe to call again.
void take_console_events();

// What is to be put back before the program ends by an event (the console
// it took over, with the messages it held back): run on the handler's
// thread once the held writes are whole and the registered files are gone,
// before the output code page goes back. With such an action the handler
// ends the process itself, by Ctrl-C and Ctrl-Break with kControlCExit,
// else with 1; without one the next handler ends it.
void at_console_ending(void (*action)());
// Ends the process from the calling thread as the handler ends it for the
// event (CTRL_CLOSE_EVENT: the console is gone).
[[noreturn]] void end_by_console_event(unsigned long event);

// Sets the console's output code page to UTF-8 for the run (a console is
// standard output or standard error) and puts it back at the end of the
// run, at Ctrl-C, Ctrl-Break and the window's close.
void use_utf8_output_code_page();
// Puts the output code page back as it was found; once, from any thread.
void restore_output_code_page();

// A program started by this one runs meanwhile.
void child_started();
void child_ended();
// True while Ctrl-C and Ctrl-Break are the started program's: while it
// runs, and for a moment after it ended (the console may start a handler's
// thread for the Ctrl-C that ended it only then).
bool child_has_the_console();

}  // namespace platform::windows
