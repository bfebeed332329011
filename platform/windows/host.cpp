// SPDX-License-Identifier: MIT
// The host session on Windows: the console window as the PC-98 screen and
// keyboard, the Win32 files, directory search, child processes and standard
// error stream.
#include <windows.h>

#include <cstdlib>

#include "platform/host_session.h"
#include "platform/host_services.h"
#include "platform/windows/console.h"

namespace platform {

namespace {

// True when standard error writes to the console the screen is on; messages
// written meanwhile would land in the middle of the screen.
bool stderr_on_screen() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace

void HostSession::refuse(const char* why) {
  host_errors().write(why);
  host_errors().write("\n");
  status_ = 1;
}

HostSession::HostSession() {
  std::string error;
  terminal_ = Terminal::open(error);
  if (!terminal_) {
    refuse(error.c_str());
    return;
  }

  saved_ = services();
  Services host;
  host.console = terminal_.get();
  host.keyboard = terminal_.get();
  host.files = &host_files();
  host.dirs = &host_dirs();
  host.process = &host_process();
  host.errors = &host_errors();
  services() = host;

  errors_held_ = stderr_on_screen();
  if (errors_held_) host_errors().hold(true);
  // Ctrl-C with break checking on ends the run at once, as a break did, and
  // with the status of a console program ended by Ctrl-C.
  terminal_->on_break = [] { host_errors().release(); };
  terminal_->start();
}

HostSession::~HostSession() {
  if (!terminal_) return;
  terminal_->restore();
  services() = saved_;
  if (errors_held_) host_errors().release();
}

}  // namespace platform
