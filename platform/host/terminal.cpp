#include "platform/host/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/host/terminal_mode.h"

// curses defines these as macros; they clash with the console's names.
#undef clear
#undef erase
#undef move
#undef refresh
#undef bell

namespace platform {

namespace {

// How long a key sense waits for a key before it answers that none waits:
// the choice loop polls again at once, so this is what keeps it from
// spinning, and it is short enough that the markers follow the keys at once.
constexpr int kSenseWaitMs = 30;
// How long the terminal is given to answer the cursor position request.
constexpr int kAnswerWaitMs = 500;

KeyDecoder::Millis now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string cap(const char* name) {
  const char* s = tigetstr(name);
  if (!s || s == reinterpret_cast<const char*>(-1)) return {};
  return without_delays(s);
}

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
    out.push_back(control[i++]);
  }
  return out;
}

std::unique_ptr<Terminal> Terminal::open(const std::string& charset, std::string& error) {
  const char* term = std::getenv("TERM");
  if (!term || !*term) {
    error = "eck: TERM is not set, so the terminal cannot be used for the full screen";
    return nullptr;
  }
  if (std::strcmp(term, "dumb") == 0) {
    error = "eck: the terminal type 'dumb' cannot show the full screen";
    return nullptr;
  }
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
    error = std::string("eck: the terminal type '") + term + "' is not known here";
    return nullptr;
  }
  const std::string cup = cap("cup");
  std::string clear = cap("clear");
  if (cup.empty() || clear.empty() || flag("hc")) {
    error = std::string("eck: the terminal type '") + term + "' cannot place the cursor";
    return nullptr;
  }

  TerminalCaps caps;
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

  TerminalFacts facts;
  facts.charset = charset;
  const char* no_color = std::getenv("NO_COLOR");
  facts.colour = !setaf.empty() && tigetnum("colors") >= 8 && !(no_color && *no_color);
  facts.avoid_last_cell = flag("am") && !flag("xenl");
  facts.rows = std::max(tigetnum("lines"), 0);
  facts.cols = std::max(tigetnum("cols"), 0);

  const std::string smcup = cap("smcup");
  std::string enter = smcup + cap("smkx");
  std::string leave = caps.reset + caps.show_cursor + cap("rmkx");
  if (!smcup.empty()) {
    leave += cap("rmcup");
  } else {  // no second screen: leave the cursor below what was drawn
    leave += caps.move(Screen::kRows, 0) + "\r\n";
  }
  return std::unique_ptr<Terminal>(
      new Terminal(std::move(facts), std::move(caps), std::move(enter), std::move(leave)));
}

Terminal::Terminal(TerminalFacts facts, TerminalCaps caps, std::string enter, std::string leave)
    : facts_(std::move(facts)),
      caps_(std::move(caps)),
      enter_(std::move(enter)),
      leave_(std::move(leave)),
      keys_(KeyDecoder::esc_delay_from(std::getenv("ESCDELAY"))) {
  terminal_mode::prepare(enter_, leave_);
  renderer_ = std::make_unique<Renderer>(facts_, caps_);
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

// A terminal that draws glyphs of ambiguous width two columns wide puts its
// cursor at column 3 after one box drawing glyph. A terminal that does not
// answer is taken to draw them as the locale says: one column in UTF-8, two
// in the double-byte character sets (EUC-JP, Shift-JIS), where every
// two-byte character takes two columns.
void Terminal::measure_ambiguous_width() {
  const std::optional<int> col = column_after_box_glyph();
  facts_.ambiguous_wide = col ? *col == 3 : wcwidth(0x2500) == 2;
  renderer_ = std::make_unique<Renderer>(facts_, caps_);
}

// Asks the terminal where its cursor stands after one box drawing glyph
// drawn at the top left; none when it cannot be asked or does not answer.
std::optional<int> Terminal::column_after_box_glyph() {
  const std::string request = cap("u7");
  if (request.empty() && caps_.move(0, 0).rfind("\x1b[", 0) != 0) return std::nullopt;
  std::string probe;
  Converter to_host(facts_.charset.c_str(), "UTF-8");
  if (!to_host.convert("─", probe)) return std::nullopt;
  emit(caps_.move(0, 0) + probe + (request.empty() ? "\x1b[6n" : request));

  std::string got;
  std::optional<int> col;
  const KeyDecoder::Millis until = now_ms() + kAnswerWaitMs;
  while (!(col = take_cursor_report(got))) {
    const KeyDecoder::Millis left = until - now_ms();
    if (left <= 0) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  keys_.feed(got, now_ms());  // keys typed meanwhile
  return col;
}

void Terminal::check_size() {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    if (ws.ws_row != facts_.rows || ws.ws_col != facts_.cols) {
      facts_.rows = ws.ws_row;
      facts_.cols = ws.ws_col;
      renderer_ = std::make_unique<Renderer>(facts_, caps_);
    }
  }
  const bool small = facts_.rows < kMinRows || facts_.cols < kMinCols;
  if (small != too_small_) whole_pending_ = true;
  too_small_ = small;
}

void Terminal::draw_notice() {
  const std::string notice[] = {
      "eck needs a terminal of at least 80 x 24; this one is " + std::to_string(facts_.cols) + " x " +
          std::to_string(facts_.rows) + ".",
      "eck goes on once the window is at least 80 x 24.",
      "Ctrl-C ends it meanwhile.",
  };
  std::string out = caps_.reset + caps_.clear;
  for (int row = 0; row < 3 && row < facts_.rows; ++row) {
    std::string text = notice[row];
    if (facts_.cols > 0 && text.size() >= static_cast<std::size_t>(facts_.cols))
      text.resize(static_cast<std::size_t>(facts_.cols - 1));
    out += caps_.move(row, 0) + text;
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
    for (int i = shown_.bells; i < next.bells; ++i) emit(caps_.bell);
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

void Terminal::flush() { draw(false); }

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
      keys_.feed(std::string_view(buf, static_cast<std::size_t>(got)), now_ms());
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
  const KeyDecoder::Millis start = now_ms();
  for (bool first = true;; first = false) {
    if (take_back_if_continued()) {  // drawn whole, the cursor where it stood
      const HostCursor at = host_cursor_;
      const bool placed = cursor_placed_;
      draw(true);
      if (placed) place_cursor(at);
    }
    if (terminal_mode::take_resized()) on_resize();
    const KeyDecoder::Millis now = now_ms();
    if (auto k = keys_.peek(now)) {
      if (k->kind == HostKey::Kind::Redraw) {
        keys_.pop();
        check_size();
        draw(true);
        continue;
      }
      if (k->kind == HostKey::Kind::Break && break_checking() != 0) {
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
