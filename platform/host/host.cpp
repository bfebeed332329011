#include "platform/host/host.h"

#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "platform/host/host_services.h"
#include "platform/host/terminal.h"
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

// The locale's character set, and whether it can show the screen's text.
bool locale_shows_japanese(std::string& charset) {
  std::setlocale(LC_CTYPE, "");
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
  std::string charset;
  if (!locale_shows_japanese(charset)) {
    const char* all = std::getenv("LC_ALL");
    const std::string fix = (all && *all) ? "LC_ALL=C.UTF-8" : "LANG=C.UTF-8";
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
    Terminal::at_fatal_signal([] { host_errors().release_from_signal_handler(); });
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
