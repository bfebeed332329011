// SPDX-License-Identifier: MIT
#include "platform/posix/terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/screen.h"

// curses defines these as macros; they clash with the names used here.
#undef clear
#undef move
#undef bell

namespace platform {

namespace {

// tigetstr gives null for a capability the terminal lacks and (char*)-1 for a name that is no
// string capability; both become an empty string, so callers test only empty().
std::string cap(const char* name) {
  const char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<const char*>(-1)) return {};
  return without_delays(s);
}

// tigetflag answers -1 for a name that is no boolean, so only a positive result counts as set.
bool flag(const char* name) { return tigetflag(name) > 0; }

}  // namespace

std::string without_delays(std::string_view control) {
  std::string out;
  out.reserve(control.size());
  for (std::size_t i = 0; i < control.size();) {
    if (control.compare(i, 2, "$<") == 0) {
      // "$<" milliseconds, a fraction, then "*" and "/" in any order, ">".
      std::size_t j = i + 2;
      const std::size_t digits_from = j;
      while (j < control.size() && control[j] >= '0' && control[j] <= '9') ++j;
      bool number = j > digits_from;
      if (j < control.size() && control[j] == '.') {
        ++j;
        const std::size_t fraction_from = j;
        while (j < control.size() && control[j] >= '0' && control[j] <= '9') ++j;
        number = number || j > fraction_from;
      }
      while (j < control.size() && (control[j] == '*' || control[j] == '/')) ++j;
      if (number && j < control.size() && control[j] == '>') {
        i = j + 1;
        continue;
      }
    }
    // Anything that is not a complete delay is copied one byte at a time, so an unfinished "$<5"
    // comes through whole.
    out.push_back(control[i++]);
  }
  return out;
}

std::optional<TerminalDescription> read_description(const std::string& charset, std::string& error) {
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error = "eck: TERM is not set, so the terminal cannot be used for the full screen";
    return std::nullopt;
  }
  if (std::strcmp(term, "dumb") == 0) {
    error = "eck: the terminal type 'dumb' cannot show the full screen";
    return std::nullopt;
  }
  int err = 0;
  // With a place for the error code given, setupterm returns on failure; with null it would print
  // a message and exit. It must come before the first cap, flag or tigetnum, which read the entry
  // it loads.
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
    error = std::string("eck: the terminal type '") + term + "' is not known here";
    return std::nullopt;
  }
  const std::string cup = cap("cup");
  std::string clear = cap("clear");
  if (cup.empty() || clear.empty() || flag("hc")) {
    error = std::string("eck: the terminal type '") + term + "' cannot place the cursor";
    return std::nullopt;
  }

  TerminalDescription d;
  TerminalCaps& caps = d.caps;
  // The lambda holds its own copy of cup because it outlives this call, and the result is copied
  // because tiparm reuses its buffer.
  caps.move = [cup](int row, int col) { return std::string(tiparm(cup.c_str(), row, col)); };
  const std::string setaf = cap("setaf");
  if (!setaf.empty())
    caps.foreground = [setaf](int colour) { return std::string(tiparm(setaf.c_str(), colour)); };
  caps.clear = clear;
  caps.reset = cap("sgr0");
  caps.reverse = cap("rev");
  if (caps.reverse.empty()) caps.reverse = cap("smso");
  caps.bell = cap("bel");
  caps.hide_cursor = cap("civis");
  caps.show_cursor = cap("cnorm");

  TerminalFacts& facts = d.facts;
  facts.charset = charset;
  const char* no_color = std::getenv("NO_COLOR");
  // An empty NO_COLOR counts as unset. A missing "colors" gives a negative number, which fails the
  // test too.
  facts.colour = !setaf.empty() && tigetnum("colors") >= 8 && !(no_color && *no_color);
  facts.avoid_last_cell = flag("am") && !flag("xenl");
  // Missing sizes come back negative and become 0.
  facts.rows = std::max(tigetnum("lines"), 0);
  facts.cols = std::max(tigetnum("cols"), 0);

  const std::string smcup = cap("smcup");
  d.enter = smcup + cap("smkx");
  d.leave = caps.reset + caps.show_cursor + cap("rmkx");
  if (!smcup.empty()) {
    d.leave += cap("rmcup");
  } else {  // no second screen: leave the cursor below what was drawn
    d.leave += caps.move(Screen::kRows, 0) + "\r\n";
  }
  d.position_request = cap("u7");
  return d;
}

}  // namespace platform
