// SPDX-License-Identifier: MIT
// The Windows console as the PC-98 screen and keyboard (the screen model,
// the drawing and the key queue are the Terminal's): frames are drawn
// through the console API on a screen buffer of the program's own, so that
// the user's console is as it was when the program ends; keys are console
// input events turned into PC-98 key data.
//
// The Windows host implements the host interfaces of platform/host_session.h
// and platform/host_services.h; this class is the Terminal there.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/native/terminal.h"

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

// The screen buffer a program draws on, made when first needed. When none
// can be made (a console that has run out of them), the user's own is
// drawn on instead, and only borrowed: the user's standard output still
// writes through it, so only a buffer made here is closed at the end.
class DrawingBuffer {
 public:
  using Maker = HANDLE (*)();
  static HANDLE make_screen_buffer();
  explicit DrawingBuffer(Maker make = make_screen_buffer) : make_(make) {}
  ~DrawingBuffer();
  DrawingBuffer(const DrawingBuffer&) = delete;
  DrawingBuffer& operator=(const DrawingBuffer&) = delete;
  // The buffer to draw on: this one's own, made once, else user's.
  HANDLE take(HANDLE user);

 private:
  Maker make_;
  HANDLE own_ = INVALID_HANDLE_VALUE;
};

}  // namespace windows

class ConsoleTerminal : public Terminal {
 public:
  // nullptr, with the reason in error, when standard input and output are
  // not a console.
  static std::unique_ptr<ConsoleTerminal> open(std::string& error);
  ~ConsoleTerminal() override;

  // Gives the console back as it was. The console's control handler, on a
  // thread of its own, gives it back too: give_back() is restore() for a
  // caller that holds the restore lock.
  void restore() override;
  void give_back();

 private:
  ConsoleTerminal(HANDLE in, HANDLE out);

  // Takes the console over: raw key events, the program's screen buffer.
  void take() override;
  void measure_ambiguous_width() override;
  // The window's size; the program's buffer is made as large as the
  // window, so that nothing scrolls, and never smaller than the screen, so
  // that the window can grow back to it (windows::fit_screen_buffer).
  std::optional<Size> read_size() override;
  void emit(std::string_view frame) override;
  void read_input(int timeout_ms) override;
  [[noreturn]] void end_by_break() override;
  // A window resized without an event (the classic console changes the
  // window and not the buffer) is seen here.
  void before_key() override {
    if (check_size()) draw(true);
  }
  std::string frame(const Screen& shown, const Screen& next, HostCursor at, bool whole) override;

  HANDLE in_;
  HANDLE user_out_;                    // the screen buffer the user had
  windows::DrawingBuffer buffer_;
  HANDLE out_ = INVALID_HANDLE_VALUE;  // the one drawn on: the program's own, or the user's
  DWORD saved_in_mode_ = 0;
  WORD normal_attr_ = 0x07;
  bool one_cell_wide_ = false;  // a wide glyph takes one cell of the console's buffer
};

}  // namespace platform
