// SPDX-License-Identifier: MIT
// The POSIX host's part of the session: a terminal and a locale that can
// show the screen, and standard error on the same terminal or not.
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
#include "platform/translate.h"

namespace platform {

namespace {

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

std::string_view screen_needs() {
  return _("eck needs a terminal of at least 80 x 24 and a locale that shows Japanese\n"
           "(for instance LANG=C.UTF-8).\n");
}

std::unique_ptr<Terminal> open_terminal(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = local_text(_("eck: standard input and output must be a terminal"));
    return nullptr;
  }
  const char* variable = locale_variable();
  const std::string fix = variable && std::strcmp(variable, "LC_ALL") == 0 ? "LC_ALL=C.UTF-8" : "LANG=C.UTF-8";
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    error = variable ? fill(local_text(_("eck: the locale '%1$s' that %2$s asks for is not installed on this machine; "
                                         "'locale -a' lists the installed ones. Start eck in one of them that uses "
                                         "UTF-8, for instance with %3$s")),
                            {std::getenv(variable), variable, fix})
                     : fill(local_text(_("eck: the locale asked for is not installed on this machine; 'locale -a' lists "
                                         "the installed ones. Start eck in one of them that uses UTF-8, for instance "
                                         "with %s")),
                            {fix});
    return nullptr;
  }
  std::string charset;
  if (!locale_shows_japanese(charset)) {
    error = fill(local_text(_("eck: the locale's character set (%1$s) cannot show Japanese text; start eck in a "
                              "UTF-8 locale, for instance with %2$s")),
                 {charset, fix});
    return nullptr;
  }
  return PosixTerminal::open(charset, error);
}

// True when standard error writes to the very terminal the screen is on.
bool stderr_on_screen() {
  struct stat out {
  }, err{};
  if (!isatty(STDERR_FILENO)) return false;
  if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0) return false;
  return out.st_rdev == err.st_rdev;
}

void release_held_errors_when_ended() {
  terminal_mode::at_ending_signal([] { host_errors().release_from_signal_handler(); });
}

}  // namespace platform
