// SPDX-License-Identifier: MIT
#include "platform/posix/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/posix/ambiguous_width.h"
#include "platform/posix/terminal_mode.h"

namespace platform {

std::unique_ptr<PosixTerminal> PosixTerminal::open(const std::string& charset, std::string& error) {
  std::optional<TerminalDescription> description = read_description(charset, error);
  if (!description) return nullptr;
  return std::unique_ptr<PosixTerminal>(new PosixTerminal(std::move(*description)));
}

// The base class is built first and reads description before term_ moves it away; from then on
// only term_ holds the enter and leave strings.
PosixTerminal::PosixTerminal(TerminalDescription description)
    : Terminal(description.facts, description.caps, "terminal"),
      term_(std::move(description)),
      decoder_(KeyDecoder::esc_delay_from(std::getenv("ESCDELAY"))) {
  terminal_mode::prepare(term_.enter, term_.leave);
}

PosixTerminal::~PosixTerminal() { restore(); }

// Returns once everything is written or an error other than EINTR or EAGAIN drops the rest. A full
// non-blocking output is polled for up to 100 ms per try, which avoids a busy loop.
void PosixTerminal::emit(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return;
    }
  }
}

void PosixTerminal::take() {
  terminal_mode::take();
  // The result is dropped on purpose: a size change noted before now would otherwise make the next
  // before_key draw again.
  terminal_mode::take_resized();
}

void PosixTerminal::restore() {
  // The destructor and the hang-up path in read_input both come here; the second call finds the
  // terminal inactive and does nothing.
  if (!active()) return;
  draw(false);  // where the terminal keeps it, the last screen stays exact
  terminal_mode::give_back();
  set_active(false);
}

// Continued after a stop: the terminal is in whatever mode the shell left
// it, showing whatever was written meanwhile.
bool PosixTerminal::take_back_if_continued() {
  // While the terminal is inactive the test stops early, so the note of a continue is not used up.
  if (!active() || !terminal_mode::take_continued()) return false;
  terminal_mode::take();
  check_size();
  draw_whole_next();
  return true;
}

void PosixTerminal::measure_ambiguous_width() {
  term_.facts = facts();
  facts().ambiguous_wide = ambiguous_wide(term_, [this](std::string_view bytes) { emit(bytes); }, decoder_);
}

std::optional<Terminal::Size> PosixTerminal::read_size() {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return Size{ws.ws_row, ws.ws_col};
}

void PosixTerminal::read_input(int timeout_ms) {
  const int wake = terminal_mode::wake_fd();
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
  // Without a wake descriptor only the first entry is polled, and fds[1].revents keeps its initial
  // 0 for the test below.
  const int n = poll(fds, wake >= 0 ? 2 : 1, timeout_ms);
  if (n <= 0) return;
  if (fds[1].revents & POLLIN) terminal_mode::drain_wake();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buf[256];
    const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got > 0) {
      decoder_.feed(std::string_view(buf, static_cast<std::size_t>(got)), steady_ms());
      return;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: end as a hang-up ends the program.
      restore();
      // _exit runs no destructors, hence the restore just before it; the status is 128 + 1 = 129.
      _exit(128 + SIGHUP);
    }
  }
}

// A lone ESC stays in the decoder until its delay is over: with a delay of 100, one that arrived
// at 1000 gives no key at 1050 and the ESC key at 1100. Without the pop, peek would return the
// same key forever.
void PosixTerminal::take_keys(Millis now) {
  while (const std::optional<HostKey> k = decoder_.peek(now)) {
    push_key(*k);
    decoder_.pop();
  }
}

void PosixTerminal::before_key() {
  if (take_back_if_continued()) {  // drawn whole, the cursor where it stood
    const HostCursor at = host_cursor();
    const bool placed = cursor_placed();
    draw(true);
    if (placed) place_cursor(at);
  }
  if (terminal_mode::take_resized()) {
    check_size();
    draw(true);
  }
}

// 130 is 128 + 2, the status a shell reports for a program ended by SIGINT.
void PosixTerminal::end_by_break() { std::exit(130); }

}  // namespace platform
