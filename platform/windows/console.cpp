// SPDX-License-Identifier: MIT
#include "platform/windows/console.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/host_services.h"
#include "platform/windows/console_ops.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

// How long a key sense waits for a key before it answers that none waits:
// the choice loop polls again at once, so this is what keeps it from
// spinning, and it is short enough that the markers follow the keys at once.
constexpr DWORD kSenseWaitMs = 30;

std::atomic<int> g_children{0};
// The console taken over, for the control handler, which runs on a thread
// of its own; the mutex keeps it from restoring while the main thread does.
std::mutex g_restore_lock;
Terminal* g_terminal = nullptr;

// Ctrl-C from elsewhere (Ctrl-Break, a signal sent to the console group),
// the window closed, the user logging off or the machine shutting down: the
// console is given back before the program ends. Ctrl-C typed while the
// program reads keys comes as a key instead (processed input is off).
BOOL WINAPI on_control(DWORD event) {
  if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && g_children.load() > 0) return TRUE;
  {
    std::lock_guard<std::mutex> lock(g_restore_lock);
    if (g_terminal) g_terminal->restore();
  }
  host_errors().release_from_signal_handler();
  ExitProcess(event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? windows::kControlCExit : 1);
  return TRUE;
}

class Calls : public windows::ConsoleCalls {
 public:
  // cell gives the console cell (from 0) of a screen column (from 1).
  Calls(HANDLE out, WORD normal, std::function<int(int row, int col)> cell)
      : out_(out), normal_(normal), cell_(std::move(cell)) {}
  void move(int row, int col) override {
    const int x = cell_ ? cell_(row, col) : col - 1;
    SetConsoleCursorPosition(out_, COORD{static_cast<SHORT>(x), static_cast<SHORT>(row - 1)});
  }
  void attribute(int fg, bool reverse) override {
    SetConsoleTextAttribute(out_, windows::console_attribute(fg, reverse, normal_));
  }
  void clear() override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(out_, L' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(out_, normal_, cells, COORD{0, 0}, &done);
    SetConsoleCursorPosition(out_, COORD{0, 0});
  }
  void text(std::string_view utf8) override {
    const std::wstring wide = windows::widen(utf8);
    DWORD done = 0;
    WriteConsoleW(out_, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
  }
  void bell() override {
    DWORD done = 0;
    WriteConsoleW(out_, L"\a", 1, &done, nullptr);
  }
  void show_cursor(bool shown) override {
    CONSOLE_CURSOR_INFO info{25, shown ? TRUE : FALSE};
    SetConsoleCursorInfo(out_, &info);
  }

 private:
  HANDLE out_;
  WORD normal_;
  std::function<int(int, int)> cell_;
};

}  // namespace

windows::ChildRunning::ChildRunning() { ++g_children; }
windows::ChildRunning::~ChildRunning() { --g_children; }

std::unique_ptr<Terminal> Terminal::open(std::string& error) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode) ||
      !GetConsoleMode(out, &mode)) {
    error = "eck: standard input and output must be a console window";
    return nullptr;
  }
  return std::unique_ptr<Terminal>(new Terminal(in, out));
}

Terminal::Terminal(HANDLE in, HANDLE out) : in_(in), user_out_(out) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(user_out_, &info)) normal_attr_ = info.wAttributes & 0xff;
  facts_.charset = "UTF-8";
  facts_.avoid_last_cell = false;  // the program's buffer does not wrap at the end of a line
  SetConsoleCtrlHandler(on_control, TRUE);
}

Terminal::~Terminal() {
  restore();
  std::lock_guard<std::mutex> lock(g_restore_lock);
  if (g_terminal == this) g_terminal = nullptr;
  if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
}

void Terminal::start() {
  if (active_) return;
  std::lock_guard<std::mutex> lock(g_restore_lock);
  GetConsoleMode(in_, &saved_in_mode_);
  // Every key comes as an event as it is typed, Ctrl-C among them; window
  // size changes come too. No quick-edit selection holds the output up.
  SetConsoleMode(in_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  if (out_ == INVALID_HANDLE_VALUE)
    out_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (out_ == INVALID_HANDLE_VALUE) out_ = user_out_;  // draws on the user's own buffer then
  SetConsoleMode(out_, ENABLE_PROCESSED_OUTPUT);
  SetConsoleActiveScreenBuffer(out_);
  active_ = true;
  g_terminal = this;
  static bool measured = false;
  if (!measured) {
    measured = true;
    check_size();
    measure_ambiguous_width();
  }
  check_size();
  whole_pending_ = true;
  draw(true);
}

void Terminal::restore() {
  if (!active_) return;
  active_ = false;
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  SetConsoleCursorInfo(out_, &cursor);
  SetConsoleActiveScreenBuffer(user_out_);
  SetConsoleMode(in_, saved_in_mode_);
}

void Terminal::suspend() {
  {
    std::lock_guard<std::mutex> lock(g_restore_lock);
    restore();
  }
  whole_pending_ = true;
}

void Terminal::clrscr() {
  model_.clrscr();
  mark_.reset();
}

// A console that draws glyphs of ambiguous East Asian width two cells wide
// (the classic console window with a Japanese font) puts its cursor at the
// third cell after one box drawing glyph; one that draws them narrow
// (Windows Terminal, most fonts) at the second.
void Terminal::measure_ambiguous_width() {
  SetConsoleCursorPosition(out_, COORD{0, 0});
  DWORD done = 0;
  WriteConsoleW(out_, L"\x2500", 1, &done, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  facts_.ambiguous_wide = GetConsoleScreenBufferInfo(out_, &info) && info.dwCursorPosition.X == 2;
  // A console that keeps a wide glyph in one cell of its buffer (Wine's)
  // puts its cursor at the second cell after one, where a Windows console,
  // which gives it two cells, puts it at the third.
  SetConsoleCursorPosition(out_, COORD{0, 0});
  WriteConsoleW(out_, L"\x3042", 1, &done, nullptr);
  one_cell_wide_ = GetConsoleScreenBufferInfo(out_, &info) && info.dwCursorPosition.X == 1;
  renderer_ = std::make_unique<Renderer>(facts_, windows::console_caps());
}

// The window's size; the program's buffer is made as large as the window,
// so that nothing scrolls. True when the size changed.
bool Terminal::check_size() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  bool changed = false;
  if (GetConsoleScreenBufferInfo(out_, &info)) {
    const int cols = info.srWindow.Right - info.srWindow.Left + 1;
    const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    if (out_ != user_out_ && (info.dwSize.X != cols || info.dwSize.Y != rows))
      SetConsoleScreenBufferSize(out_, COORD{static_cast<SHORT>(cols), static_cast<SHORT>(rows)});
    if (rows != facts_.rows || cols != facts_.cols || !renderer_) {
      facts_.rows = rows;
      facts_.cols = cols;
      renderer_ = std::make_unique<Renderer>(facts_, windows::console_caps());
      changed = true;
    }
  }
  const bool small = facts_.rows < kMinRows || facts_.cols < kMinCols;
  if (small != too_small_) whole_pending_ = true;
  too_small_ = small;
  return changed;
}

void Terminal::emit(std::string_view frame) {
  std::function<int(int, int)> cell;
  if (one_cell_wide_) {
    // Each wide glyph before a column on its row takes one cell less.
    const Screen& s = model_.screen();
    cell = [this, &s](int row, int col) {
      int x = col - 1;
      if (row < 1 || row > Screen::kRows) return x;
      for (int c = 1; c + 1 < col && c < Screen::kCols; ++c) {
        const Cell& a = s.at(c, row);
        if (a.part == Cell::Part::Lead && s.at(c + 1, row).part == Cell::Part::Trail) {
          if (renderer_->glyph(static_cast<std::uint16_t>(a.byte << 8 | s.at(c + 1, row).byte)).wide) --x;
          ++c;
        }
      }
      return x;
    };
  }
  Calls calls(out_, normal_attr_, std::move(cell));
  windows::replay_frame(frame, calls);
}

void Terminal::draw_notice() {
  std::string text = "eck needs a console window of at least 80 x 24; this one is " + std::to_string(facts_.cols) +
                     " x " + std::to_string(facts_.rows) + ".";
  if (facts_.cols > 0 && text.size() >= static_cast<std::size_t>(facts_.cols))
    text.resize(static_cast<std::size_t>(facts_.cols - 1));
  const TerminalCaps caps = windows::console_caps();
  emit(caps.reset + caps.clear + caps.move(0, 0) + text);
  cursor_placed_ = false;
}

void Terminal::draw(bool whole) {
  if (!active_) return;
  const Screen& next = model_.screen();
  if (too_small_) {
    if (whole || whole_pending_) draw_notice();
    for (int i = shown_.bells; i < next.bells; ++i) emit("\a");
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
    shown_ = next;
    return;
  }
  const HostCursor at{next.cursor_x, next.cursor_y};
  if (one_cell_wide_ && !whole) {
    // The cells after a changed glyph may stand in other console cells now:
    // each row that changed is written again whole.
    Screen last = shown_;
    const Cell never{0, 99, Cell::Part::Single};
    for (int row = 1; row <= Screen::kRows; ++row) {
      bool changed = false;
      for (int col = 1; col <= Screen::kCols && !changed; ++col) changed = !(last.at(col, row) == next.at(col, row));
      if (changed)
        for (int col = 1; col <= Screen::kCols; ++col) last.at(col, row) = never;
    }
    emit(renderer_->frame(last, next, at, false));
  } else {
    emit(renderer_->frame(shown_, next, at, whole));
  }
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

void Terminal::read_events(DWORD timeout_ms) {
  if (WaitForSingleObject(in_, timeout_ms) != WAIT_OBJECT_0) return;
  INPUT_RECORD records[64];
  DWORD got = 0;
  if (!ReadConsoleInputW(in_, records, 64, &got)) {
    // The console is gone: end as a closed window ends the program.
    on_control(CTRL_CLOSE_EVENT);
  }
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& r = records[i];
    if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      check_size();
      draw(true);
    } else if (r.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
      const auto key = windows::map_key(windows::KeyEvent{k.bKeyDown != 0, k.wVirtualKeyCode,
                                                          static_cast<char16_t>(k.uChar.UnicodeChar)});
      if (!key) continue;
      for (WORD n = 0; n < std::max<WORD>(k.wRepeatCount, 1); ++n) keys_.push_back(*key);
    }
  }
}

std::optional<windows::ConsoleKey> Terminal::next_key(DWORD timeout_ms) {
  const ULONGLONG start = GetTickCount64();
  for (bool first = true;; first = false) {
    // A window resized without an event (the classic console changes the
    // window and not the buffer) is seen here.
    if (check_size()) draw(true);
    while (!keys_.empty()) {
      const windows::ConsoleKey k = keys_.front();
      if (k.kind == windows::ConsoleKey::Kind::Redraw) {
        keys_.pop_front();
        draw(true);
        continue;
      }
      if (k.kind == windows::ConsoleKey::Kind::Break && break_checking() != 0) {
        keys_.pop_front();
        {
          std::lock_guard<std::mutex> lock(g_restore_lock);
          restore();
        }
        if (on_break) on_break();
        ExitProcess(windows::kControlCExit);
      }
      if (too_small_) {  // keys typed while the screen cannot be seen do nothing
        keys_.pop_front();
        continue;
      }
      return k;
    }
    DWORD wait = INFINITE;
    if (timeout_ms != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      if (spent >= timeout_ms && !first) return std::nullopt;
      wait = spent >= timeout_ms ? 0 : static_cast<DWORD>(timeout_ms - spent);
    }
    read_events(wait);
    if (wait == 0 && keys_.empty()) return std::nullopt;
  }
}

// A wait shows the console cursor where the system's cursor stands; a
// sense, which the choice list makes again and again, shows it on the
// marked choice.
KeyData Terminal::wait_key() {
  const Screen& s = model_.screen();
  place_cursor(HostCursor{s.cursor_x, s.cursor_y});
  const auto k = next_key(INFINITE);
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
