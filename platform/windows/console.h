// SPDX-License-Identifier: MIT
// The Windows console as the PC-98 screen and keyboard. The console stream
// goes into a screen model; each flush draws what changed through the
// console API on a screen buffer of the program's own, so that the user's
// console is as it was when the program ends. Keys are console input events
// turned into PC-98 key data.
//
// The Windows host implements the host interfaces of platform/host_session.h
// and platform/host_services.h; this class is the Terminal there.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/render.h"
#include "platform/screen.h"
#include "platform/windows/console_keys.h"

namespace platform {

namespace windows {

// While one lives, an editor started from the checker runs: Ctrl-C and
// Ctrl-Break are the editor's alone.
class ChildRunning {
 public:
  ChildRunning();
  ~ChildRunning();
  ChildRunning(const ChildRunning&) = delete;
  ChildRunning& operator=(const ChildRunning&) = delete;
};

// The exit status of a console program ended by Ctrl-C.
inline constexpr unsigned kControlCExit = 0xC000013AU;

}  // namespace windows

class Terminal : public Console, public Keyboard {
 public:
  // The smallest console window that shows the screen: rows 1 to 24 of the
  // PC-98 screen, row 25 being one the system never writes.
  static constexpr int kMinRows = 24;
  static constexpr int kMinCols = 80;

  // nullptr, with the reason in error, when standard input and output are
  // not a console.
  static std::unique_ptr<Terminal> open(std::string& error);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes the console over (raw key events, the program's screen buffer)
  // and gives it back as it was. restore() may be called more than once,
  // and from the console's control handler.
  void start();
  void restore();

  // Called when Ctrl-C is read while break checking is on, after the
  // console has been restored; it ends the program.
  std::function<void()> on_break;

  // Console.
  void write(std::string_view bytes) override { model_.write(bytes); }
  void write_text(std::string_view bytes) override { model_.write_text(bytes); }
  void flush() override { draw(false); }
  void gotoxy(int x, int y) override { model_.gotoxy(x, y); }
  void clrscr() override;
  void suspend() override;
  void resume() override { start(); }
  void mark_choice(int x, int y) override { mark_ = HostCursor{x, y}; }

  // Keyboard.
  KeyData wait_key() override;
  KeyData sense_key() override;
  KeyData remove_key() override;

 private:
  Terminal(HANDLE in, HANDLE out);

  void draw(bool whole);
  void draw_notice();
  void place_cursor(HostCursor at);
  bool check_size();
  void measure_ambiguous_width();
  void emit(std::string_view frame);
  // Reads the console's events, waiting at most timeout_ms (INFINITE:
  // until one comes).
  void read_events(DWORD timeout_ms);
  std::optional<windows::ConsoleKey> next_key(DWORD timeout_ms);

  HANDLE in_;
  HANDLE user_out_;               // the screen buffer the user had
  HANDLE out_ = INVALID_HANDLE_VALUE;  // the program's own
  DWORD saved_in_mode_ = 0;
  WORD normal_attr_ = 0x07;
  bool active_ = false;
  bool one_cell_wide_ = false;  // a wide glyph takes one cell of the console's buffer

  ScreenConsole model_;
  Screen shown_;
  bool whole_pending_ = true;
  bool too_small_ = false;
  bool notice_shown_ = false;
  HostCursor host_cursor_{};
  bool cursor_placed_ = false;
  std::optional<HostCursor> mark_;
  TerminalFacts facts_;
  std::unique_ptr<Renderer> renderer_;
  std::deque<windows::ConsoleKey> keys_;
};

}  // namespace platform
