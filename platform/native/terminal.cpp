// SPDX-License-Identifier: MIT
#include "platform/native/terminal.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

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
constexpr Millis kFrameMs = 16;

// A text of ASCII words in lines of at most width columns, broken at
// spaces (a word longer than a line, inside it); the text as it is when
// the width is not known.
std::vector<std::string> wrapped(const std::string& text, int width) {
  if (width <= 0) return {text};
  const auto most = static_cast<std::size_t>(width);
  std::vector<std::string> lines(1);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string_view word(text.data() + at, end - at);
    at = end + 1;
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > most) lines.emplace_back();
    while (word.size() > most) {
      if (!lines.back().empty()) lines.emplace_back();
      lines.back() = std::string(word.substr(0, most));
      word.remove_prefix(most);
      lines.emplace_back();
    }
    if (word.empty()) continue;
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
  }
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

Millis steady_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Terminal::Terminal(TerminalFacts facts, TerminalCaps caps, std::string what)
    : facts_(std::move(facts)), caps_(std::move(caps)), what_(std::move(what)) {
  renew_renderer();
}

void Terminal::start() {
  if (active_) return;
  take();
  active_ = true;
  if (!width_measured_) {
    width_measured_ = true;
    measure_ambiguous_width();
    renew_renderer();
  }
  check_size();
  draw(true);
}

void Terminal::suspend() {
  restore();
  whole_pending_ = true;
}

bool Terminal::check_size() {
  bool changed = false;
  if (const std::optional<Size> size = read_size()) {
    if (size->rows != facts_.rows || size->cols != facts_.cols) {
      facts_.rows = size->rows;
      facts_.cols = size->cols;
      renew_renderer();
      changed = true;
    }
  }
  const bool small = facts_.rows < kMinRows || facts_.cols < kMinCols;
  if (small != too_small_) whole_pending_ = true;
  too_small_ = small;
  return changed;
}

void Terminal::draw_notice() {
  const std::string notice[] = {
      "eck needs a " + what_ + " of at least 80 x 24; this one is " + std::to_string(facts_.cols) + " x " +
          std::to_string(facts_.rows) + ".",
      "eck goes on once the window is at least 80 x 24.",
      "Ctrl-C ends it meanwhile.",
  };
  std::string out = caps_.reset + caps_.clear;
  int row = 0;
  for (const std::string& sentence : notice) {
    for (const std::string& line : wrapped(sentence, facts_.cols - 1)) {
      if (row >= facts_.rows) break;
      out += caps_.move(row++, 0) + line;
    }
  }
  emit(out);
  cursor_placed_ = false;
}

void Terminal::draw(bool whole) {
  if (!active_) return;
  before_draw();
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
  emit(frame(shown_, next, at, whole));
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

void Terminal::flush() {
  if (steady_ms() - drawn_at_ < kFrameMs) return;  // drawn at the next frame or key wait
  draw(false);
}

void Terminal::clrscr() {
  model_.clrscr();
  mark_.reset();
}

std::optional<HostKey> Terminal::next_key(int timeout_ms) {
  const Millis start = steady_ms();
  for (bool first = true;; first = false) {
    before_key();
    const Millis now = steady_ms();
    take_keys(now);
    while (!keys_.empty()) {
      const HostKey k = keys_.front();
      if (k.kind == HostKey::Kind::Redraw) {
        keys_.pop_front();
        check_size();
        draw(true);
        continue;
      }
      // While the window is too small nothing else can be done, so Ctrl-C
      // ends the run then whether break checking is on or not.
      if (k.kind == HostKey::Kind::Break && (break_checking() != 0 || too_small_)) {
        keys_.pop_front();
        restore();
        if (on_break) on_break();
        end_by_break();
      }
      if (too_small_) {  // keys typed while the screen cannot be seen do nothing
        keys_.pop_front();
        continue;
      }
      return k;
    }
    int wait = -1;
    if (timeout_ms >= 0) {
      const Millis left = start + timeout_ms - now;
      if (left <= 0 && !first) return std::nullopt;
      wait = static_cast<int>(std::max<Millis>(0, left));
    }
    const int pending = key_wait_ms(now);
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
  if (!k) return {};
  keys_.pop_front();
  return k->data;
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
  keys_.pop_front();
  return k->data;
}

}  // namespace platform
