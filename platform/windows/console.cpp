// SPDX-License-Identifier: MIT
#include "platform/windows/console.h"

#include <algorithm>
#include <functional>
#include <mutex>

#include "platform/host_services.h"
#include "platform/windows/console_events.h"
#include "platform/windows/console_keys.h"
#include "platform/windows/console_ops.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

// The console taken over, for the control handler, which runs on a thread
// of its own; the mutex keeps it from restoring while the main thread does.
std::mutex g_restore_lock;
ConsoleTerminal* g_terminal = nullptr;

// Ctrl-C from elsewhere (Ctrl-Break, a signal sent to the console group),
// the window closed, the user logging off or the machine shutting down: the
// console is given back, and the messages held back meanwhile are written,
// before the program ends. Ctrl-C typed while the program reads keys comes
// as a key instead (processed input is off).
void at_ending() {
  {
    std::lock_guard<std::mutex> lock(g_restore_lock);
    if (g_terminal) g_terminal->give_back();
  }
  host_errors().release_from_signal_handler();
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

HANDLE windows::DrawingBuffer::make_screen_buffer() {
  return CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   CONSOLE_TEXTMODE_BUFFER, nullptr);
}

windows::DrawingBuffer::~DrawingBuffer() {
  if (own_ != INVALID_HANDLE_VALUE) CloseHandle(own_);
}

HANDLE windows::DrawingBuffer::take(HANDLE user) {
  if (own_ == INVALID_HANDLE_VALUE) own_ = make_();
  return own_ != INVALID_HANDLE_VALUE ? own_ : user;
}

windows::ChildRunning::ChildRunning() { child_started(); }
windows::ChildRunning::~ChildRunning() { child_ended(); }

std::unique_ptr<ConsoleTerminal> ConsoleTerminal::open(std::string& error) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode) ||
      !GetConsoleMode(out, &mode)) {
    error = "eck: standard input and output must be a console window";
    return nullptr;
  }
  return std::unique_ptr<ConsoleTerminal>(new ConsoleTerminal(in, out));
}

namespace {

TerminalFacts console_facts() {
  TerminalFacts facts;
  facts.charset = "UTF-8";
  facts.avoid_last_cell = false;  // the program's buffer does not wrap at the end of a line
  return facts;
}

}  // namespace

ConsoleTerminal::ConsoleTerminal(HANDLE in, HANDLE out)
    : Terminal(console_facts(), windows::console_caps(), "console window"), in_(in), user_out_(out) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(user_out_, &info)) normal_attr_ = info.wAttributes & 0xff;
  windows::at_console_ending(at_ending);
}

ConsoleTerminal::~ConsoleTerminal() {
  restore();
  std::lock_guard<std::mutex> lock(g_restore_lock);
  if (g_terminal == this) g_terminal = nullptr;
}

void ConsoleTerminal::take() {
  std::lock_guard<std::mutex> lock(g_restore_lock);
  GetConsoleMode(in_, &saved_in_mode_);
  // Every key comes as an event as it is typed, Ctrl-C among them; window
  // size changes come too. No quick-edit selection holds the output up.
  SetConsoleMode(in_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  out_ = buffer_.take(user_out_);
  SetConsoleMode(out_, ENABLE_PROCESSED_OUTPUT);
  SetConsoleActiveScreenBuffer(out_);
  g_terminal = this;
}

void ConsoleTerminal::restore() {
  std::lock_guard<std::mutex> lock(g_restore_lock);
  give_back();
}

void ConsoleTerminal::give_back() {
  if (!active()) return;
  set_active(false);
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  SetConsoleCursorInfo(out_, &cursor);
  SetConsoleActiveScreenBuffer(user_out_);
  SetConsoleMode(in_, saved_in_mode_);
}

// A console that draws glyphs of ambiguous East Asian width two cells wide
// (the classic console window with a Japanese font) puts its cursor at the
// third cell after one box drawing glyph; one that draws them narrow
// (Windows Terminal, most fonts) at the second.
void ConsoleTerminal::measure_ambiguous_width() {
  check_size();
  SetConsoleCursorPosition(out_, COORD{0, 0});
  DWORD done = 0;
  WriteConsoleW(out_, L"\x2500", 1, &done, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  facts().ambiguous_wide = GetConsoleScreenBufferInfo(out_, &info) && info.dwCursorPosition.X == 2;
  // A console that keeps a wide glyph in one cell of its buffer (Wine's)
  // puts its cursor at the second cell after one, where a Windows console,
  // which gives it two cells, puts it at the third.
  SetConsoleCursorPosition(out_, COORD{0, 0});
  WriteConsoleW(out_, L"\x3042", 1, &done, nullptr);
  one_cell_wide_ = GetConsoleScreenBufferInfo(out_, &info) && info.dwCursorPosition.X == 1;
}

std::optional<Terminal::Size> ConsoleTerminal::read_size() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out_, &info)) return std::nullopt;
  const int cols = info.srWindow.Right - info.srWindow.Left + 1;
  const int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  if (out_ != user_out_) {
    const windows::BufferFit fit = windows::fit_screen_buffer(
        windows::ConsoleView{info.dwSize.X, info.dwSize.Y, info.srWindow.Left, info.srWindow.Top, cols, rows},
        kMinCols, kMinRows);
    if (fit.to_top_left) {
      const SMALL_RECT at{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
      SetConsoleWindowInfo(out_, TRUE, &at);
    }
    if (fit.resize) SetConsoleScreenBufferSize(out_, COORD{static_cast<SHORT>(fit.cols), static_cast<SHORT>(fit.rows)});
  }
  return Size{rows, cols};
}

void ConsoleTerminal::emit(std::string_view frame) {
  std::function<int(int, int)> cell;
  if (one_cell_wide_) {
    // Each wide glyph before a column on its row takes one cell less.
    const Screen& s = screen();
    cell = [this, &s](int row, int col) {
      int x = col - 1;
      if (row < 1 || row > Screen::kRows) return x;
      for (int c = 1; c + 1 < col && c < Screen::kCols; ++c) {
        const Cell& a = s.at(c, row);
        if (a.part == Cell::Part::Lead && s.at(c + 1, row).part == Cell::Part::Trail) {
          if (renderer().glyph(static_cast<std::uint16_t>(a.byte << 8 | s.at(c + 1, row).byte)).wide) --x;
          ++c;
        }
      }
      return x;
    };
  }
  Calls calls(out_, normal_attr_, std::move(cell));
  windows::replay_frame(frame, calls);
}

std::string ConsoleTerminal::frame(const Screen& shown, const Screen& next, HostCursor at, bool whole) {
  if (!one_cell_wide_ || whole) return Terminal::frame(shown, next, at, whole);
  // The cells after a changed glyph may stand in other console cells now:
  // each row that changed is written again whole.
  Screen last = shown;
  const Cell never{0, 99, Cell::Part::Single};
  for (int row = 1; row <= Screen::kRows; ++row) {
    bool changed = false;
    for (int col = 1; col <= Screen::kCols && !changed; ++col) changed = !(last.at(col, row) == next.at(col, row));
    if (changed)
      for (int col = 1; col <= Screen::kCols; ++col) last.at(col, row) = never;
  }
  return Terminal::frame(last, next, at, false);
}

void ConsoleTerminal::read_input(int timeout_ms) {
  if (WaitForSingleObject(in_, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms)) != WAIT_OBJECT_0) return;
  INPUT_RECORD records[64];
  DWORD got = 0;
  if (!ReadConsoleInputW(in_, records, 64, &got)) {
    // The console is gone: end as a closed window ends the program.
    windows::end_by_console_event(CTRL_CLOSE_EVENT);
  }
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& r = records[i];
    if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      check_size();
      draw(true);
    } else if (r.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
      const bool alt = (k.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
      const auto key = windows::map_key(windows::KeyEvent{k.bKeyDown != 0, k.wVirtualKeyCode,
                                                          static_cast<char16_t>(k.uChar.UnicodeChar), alt});
      if (!key) continue;
      for (WORD n = 0; n < std::max<WORD>(k.wRepeatCount, 1); ++n) push_key(*key);
    }
  }
}

// ExitProcess runs no atexit handler: the output code page goes back here.
void ConsoleTerminal::end_by_break() {
  windows::restore_output_code_page();
  ExitProcess(windows::kControlCExit);
}

}  // namespace platform
