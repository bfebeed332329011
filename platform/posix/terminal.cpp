// SPDX-License-Identifier: MIT
#include "platform/posix/terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/posix/ambiguous_width.h"
#include "platform/posix/terminal_mode.h"

namespace platform {

namespace {

// How long a key sense waits for a key before it answers that none waits:
// the choice loop polls again at once, so this is what keeps it from
// spinning, and it is short enough that the markers follow the keys at once.
constexpr int kSenseWaitMs = 30;
// While the system runs, the screen is drawn at most once in this time, the
// length of a display frame: a check writes its progress line far more
// often than anyone can see it. Every wait for a key and every hand-over
// draws the screen as it then stands, so what stays on view is exact.
constexpr KeyDecoder::Millis kFrameMs = 16;

}  // namespace

std::unique_ptr<Terminal> Terminal::open(const std::string& charset, std::string& error) {
  std::optional<TerminalDescription> description = read_description(charset, error);
  if (!description) return nullptr;
  return std::unique_ptr<Terminal>(new Terminal(std::move(*description)));
}

Terminal::Terminal(TerminalDescription description)
    : term_(std::move(description)), keys_(KeyDecoder::esc_delay_from(std::getenv("ESCDELAY"))) {
  terminal_mode::prepare(term_.enter, term_.leave);
  renderer_ = std::make_unique<Renderer>(term_.facts, term_.caps);
}

Terminal::~Terminal() { restore(); }

void Terminal::emit(std::string_view bytes) {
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

void Terminal::start() {
  if (active_) return;
  terminal_mode::take();
  active_ = true;
  if (!width_measured_) {
    width_measured_ = true;
    measure_ambiguous_width();
  }
  terminal_mode::take_resized();
  check_size();
  draw(true);
}

void Terminal::restore() {
  if (!active_) return;
  draw(false);  // where the terminal keeps it, the last screen stays exact
  terminal_mode::give_back();
  active_ = false;
}

void Terminal::suspend() {
  restore();
  whole_pending_ = true;
}

void Terminal::resume() { start(); }

// Continued after a stop: the terminal is in whatever mode the shell left
// it, showing whatever was written meanwhile.
bool Terminal::take_back_if_continued() {
  if (!active_ || !terminal_mode::take_continued()) return false;
  terminal_mode::take();
  check_size();
  whole_pending_ = true;
  return true;
}

void Terminal::measure_ambiguous_width() {
  term_.facts.ambiguous_wide = ambiguous_wide(term_, [this](std::string_view bytes) { emit(bytes); }, keys_);
  renderer_ = std::make_unique<Renderer>(term_.facts, term_.caps);
}

void Terminal::check_size() {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    if (ws.ws_row != term_.facts.rows || ws.ws_col != term_.facts.cols) {
      term_.facts.rows = ws.ws_row;
      term_.facts.cols = ws.ws_col;
      renderer_ = std::make_unique<Renderer>(term_.facts, term_.caps);
    }
  }
  const bool small = term_.facts.rows < kMinRows || term_.facts.cols < kMinCols;
  if (small != too_small_) whole_pending_ = true;
  too_small_ = small;
}

void Terminal::draw_notice() {
  const std::string notice[] = {
      "eck needs a terminal of at least 80 x 24; this one is " + std::to_string(term_.facts.cols) + " x " +
          std::to_string(term_.facts.rows) + ".",
      "eck goes on once the window is at least 80 x 24.",
      "Ctrl-C ends it meanwhile.",
  };
  std::string out = term_.caps.reset + term_.caps.clear;
  for (int row = 0; row < 3 && row < term_.facts.rows; ++row) {
    std::string text = notice[row];
    if (term_.facts.cols > 0 && text.size() >= static_cast<std::size_t>(term_.facts.cols))
      text.resize(static_cast<std::size_t>(term_.facts.cols - 1));
    out += term_.caps.move(row, 0) + text;
  }
  emit(out);
  cursor_placed_ = false;
}

void Terminal::draw(bool whole) {
  if (!active_) return;
  take_back_if_continued();
  const Screen& next = model_.screen();
  if (too_small_) {
    if (whole || whole_pending_) draw_notice();
    for (int i = shown_.bells; i < next.bells; ++i) emit(term_.caps.bell);
    shown_.bells = next.bells;
    whole_pending_ = false;
    notice_shown_ = true;
    return;
  }
  whole = whole || whole_pending_ || notice_shown_;
  const bool untouched = next.revision() == shown_.revision() && next.bells == shown_.bells &&
                         next.cursor_hidden == shown_.cursor_hidden;
  if (!whole && untouched) return;
  if (!whole && same_view(shown_, next)) {
    shown_ = next;  // written again as it was
    return;
  }
  const HostCursor at{next.cursor_x, next.cursor_y};
  emit(renderer_->frame(shown_, next, at, whole));
  drawn_at_ = steady_ms();
  shown_ = next;
  host_cursor_ = at;
  cursor_placed_ = true;
  whole_pending_ = false;
  notice_shown_ = false;
}

void Terminal::place_cursor(HostCursor at) {
  if (!active_ || too_small_) return;
  draw(false);
  if (cursor_placed_ && at == host_cursor_) return;
  emit(renderer_->frame(shown_, shown_, at));
  host_cursor_ = at;
  cursor_placed_ = true;
}

void Terminal::write(std::string_view bytes) { model_.write(bytes); }

void Terminal::write_text(std::string_view bytes) { model_.write_text(bytes); }

void Terminal::flush() {
  if (steady_ms() - drawn_at_ < kFrameMs) return;  // drawn at the next frame or key wait
  draw(false);
}

void Terminal::gotoxy(int x, int y) { model_.gotoxy(x, y); }

void Terminal::clrscr() {
  model_.clrscr();
  mark_.reset();
}

bool Terminal::read_input(int timeout_ms) {
  const int wake = terminal_mode::wake_fd();
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
  const int n = poll(fds, wake >= 0 ? 2 : 1, timeout_ms);
  if (n <= 0) return false;
  if (fds[1].revents & POLLIN) terminal_mode::drain_wake();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buf[256];
    const ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
    if (got > 0) {
      keys_.feed(std::string_view(buf, static_cast<std::size_t>(got)), steady_ms());
      return true;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: end as a hang-up ends the program.
      restore();
      _exit(128 + SIGHUP);
    }
  }
  return false;
}

void Terminal::on_resize() {
  check_size();
  draw(true);
}

std::optional<HostKey> Terminal::next_key(int timeout_ms) {
  const KeyDecoder::Millis start = steady_ms();
  for (bool first = true;; first = false) {
    if (take_back_if_continued()) {  // drawn whole, the cursor where it stood
      const HostCursor at = host_cursor_;
      const bool placed = cursor_placed_;
      draw(true);
      if (placed) place_cursor(at);
    }
    if (terminal_mode::take_resized()) on_resize();
    const KeyDecoder::Millis now = steady_ms();
    if (auto k = keys_.peek(now)) {
      if (k->kind == HostKey::Kind::Redraw) {
        keys_.pop();
        check_size();
        draw(true);
        continue;
      }
      // While the window is too small nothing else can be done, so Ctrl-C
      // ends the run then whether break checking is on or not.
      if (k->kind == HostKey::Kind::Break && (break_checking() != 0 || too_small_)) {
        keys_.pop();
        restore();
        if (on_break) on_break();
        std::_Exit(130);
      }
      if (too_small_) {  // keys typed while the screen cannot be seen do nothing
        keys_.pop();
        continue;
      }
      return k;
    }
    int wait = -1;
    if (timeout_ms >= 0) {
      const KeyDecoder::Millis left = start + timeout_ms - now;
      if (left <= 0 && !first) return std::nullopt;
      wait = static_cast<int>(std::max<KeyDecoder::Millis>(0, left));
    }
    const int pending = keys_.wait_ms(now);
    if (pending >= 0 && (wait < 0 || pending < wait)) wait = pending;
    read_input(wait);
  }
}

// A wait shows the host cursor where the system's cursor stands; a sense,
// which the choice list makes again and again, shows it on the marked choice.
KeyData Terminal::wait_key() {
  const Screen& s = model_.screen();
  place_cursor(HostCursor{s.cursor_x, s.cursor_y});
  const auto k = next_key(-1);
  keys_.pop();
  return k ? k->data : KeyData{};
}

KeyData Terminal::sense_key() {
  const Screen& s = model_.screen();
  place_cursor(mark_.value_or(HostCursor{s.cursor_x, s.cursor_y}));
  const auto k = next_key(kSenseWaitMs);
  return k ? k->data : KeyData{};
}

KeyData Terminal::remove_key() {
  const auto k = next_key(0);
  if (!k) return {};
  keys_.pop();
  return k->data;
}

}  // namespace platform
