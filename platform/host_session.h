// SPDX-License-Identifier: MIT
// The host's services for the length of one run of eck: the user's terminal
// in full-screen mode as the PC-98 screen and keyboard, the host's files,
// directory search, child processes and standard error stream.
#pragma once

#include <memory>
#include <string_view>

#include "platform/services.h"

namespace platform {

class Terminal;

class HostSession {
 public:
  // Checks that a terminal can be used (standard input and output are a
  // terminal, TERM is known and not dumb, the locale's character set can
  // show Japanese) and installs the host services. When it cannot, the
  // reason is on the standard error stream and ok() is false.
  HostSession();
  // Restores the terminal (mode, cursor, colours) and writes the standard
  // error messages held back while the screen was up.
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  bool ok() const { return status_ == 0; }
  // The exit status for a run that could not start.
  int status() const { return status_; }

 private:
  void refuse(const char* why);

  int status_ = 0;
  std::unique_ptr<Terminal> terminal_;
  Services saved_;
  bool errors_held_ = false;
};

// What the user's window must be to show the screen, in the host's words,
// as eck's --help says it: its size, and what makes it show Japanese (a
// locale on POSIX, a console font on Windows). Whole lines.
std::string_view screen_needs();

}  // namespace platform
