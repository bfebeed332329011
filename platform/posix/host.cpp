// SPDX-License-Identifier: MIT
#include "platform/host_session.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <cstdlib>
#include <string>

#include "platform/host_services.h"
#include "platform/posix/terminal.h"
#include "platform/posix/terminal_mode.h"
#include "platform/render.h"

namespace platform {

namespace {

// True when standard error writes to the very terminal the screen is on;
// messages written meanwhile would land in the middle of the screen.
bool stderr_on_screen() {
  struct stat out {
  }, err{};
  if (!isatty(STDERR_FILENO)) return false;
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
  return out.st_rdev == err.st_rdev;
}

// The variable that names the locale of the character set, as the C
// library looks for it, or nullptr when none is set.
const char* locale_variable() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return name;
  }
  return nullptr;
}

// The locale's character set, and whether it can show the screen's text.
bool locale_shows_japanese(std::string& charset) {
  charset = nl_langinfo(CODESET);
  TerminalFacts facts;
  facts.charset = charset;
  Renderer probe(facts, TerminalCaps{});
  return probe.can_show_japanese();
}

}  // namespace

void HostSession::refuse(const char* why) {
  host_errors().write(why);
  host_errors().write("\n");
  status_ = 1;
}

HostSession::HostSession() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    refuse("eck: standard input and output must be a terminal");
    return;
  }
  const char* variable = locale_variable();
  const std::string fix = variable && std::strcmp(variable, "LC_ALL") == 0 ? "LC_ALL=C.UTF-8" : "LANG=C.UTF-8";
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    const std::string asked = variable ? std::string("'") + std::getenv(variable) + "' that " + variable + " asks for" : "asked for";
    const std::string why = "eck: the locale " + asked +
                            " is not installed on this machine; 'locale -a' lists the installed ones."
                            " Start eck in one of them that uses UTF-8, for instance with " +
                            fix;
    refuse(why.c_str());
    return;
  }
  std::string charset;
  if (!locale_shows_japanese(charset)) {
    const std::string why = "eck: the locale's character set (" + charset +
                            ") cannot show Japanese text; start eck in a UTF-8 locale, for instance with " +
                            fix;
    refuse(why.c_str());
    return;
  }
  std::string error;
  terminal_ = Terminal::open(charset, error);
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
    terminal_mode::at_ending_signal([] { host_errors().release_from_signal_handler(); });
  }
  // Ctrl-C with break checking on ends the run at once, as a break did.
  terminal_->on_break = [] {
    host_errors().release();
    std::exit(130);
  };
  terminal_->start();
}

HostSession::~HostSession() {
  if (!terminal_) return;
  terminal_->restore();
  services() = saved_;
  if (errors_held_) host_errors().release();
}

}  // namespace platform
