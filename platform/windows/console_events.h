// SPDX-License-Identifier: MIT
// The console's control events (Ctrl-C, Ctrl-Break, the window closed, the
// user logging off, the system shutting down) as every program meets them,
// through one handler (platform/windows/ending_signals.cpp), which also
// waits for the writes held off by HoldEndingSignals:
// - while a program this one started runs (the editor), Ctrl-C and
//   Ctrl-Break are that program's alone: this one goes on and hears how it
//   ended;
// - on every other event the console's output code page is put back as the
//   program found it before the process ends.
#pragma once

namespace platform::windows {

// Installs the handler, once; safe to call again.
void take_console_events();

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
