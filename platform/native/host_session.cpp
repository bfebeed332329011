// SPDX-License-Identifier: MIT
// The session both hosts that run as programs share: the host's terminal as
// the PC-98 screen and keyboard, the host's files, directory search, child
// processes and standard error stream as the services, and the messages of
// standard error held back while the screen is on the terminal they would
// write to.
#include "platform/host_session.h"

#include "platform/host_services.h"
#include "platform/native/terminal.h"

namespace platform {

void HostSession::refuse(const char* why) {
  host_errors().write(why);
  host_errors().write("\n");
  status_ = 1;
}

HostSession::HostSession() {
  std::string error;
  terminal_ = open_terminal(error);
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
  if (errors_held_) {
    host_errors().hold(true);
    // A run that a signal ends still shows what it had to say.
    release_held_errors_when_ended();
  }
  // Ctrl-C with break checking on ends the run at once, as a break did,
  // with the host's status for a program ended by Ctrl-C.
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
