// SPDX-License-Identifier: MIT
// The renderer's frame, read as the calls that put it on a Windows console.
//
// The renderer writes a frame as plain ANSI control strings around UTF-8
// text. The Windows host draws through the console API (cursor placing,
// attributes, UTF-16 text), which every Windows console has, whatever its
// code page, font or virtual-terminal support; so it reads the frame back
// here, control string by control string, into those calls.
#pragma once

#include <string>
#include <string_view>

#include "platform/ansi_caps.h"
#include "platform/render.h"

namespace platform::windows {

// The control strings the renderer is given, and the only ones read back.
inline TerminalCaps console_caps() { return ansi_caps(); }

class ConsoleCalls {
 public:
  virtual ~ConsoleCalls() = default;
  virtual void move(int row, int col) = 0;          // counted from 1
  virtual void attribute(int fg, bool reverse) = 0;  // fg 0-7, or -1 for the console's own
  virtual void clear() = 0;
  virtual void text(std::string_view utf8) = 0;
  virtual void bell() = 0;
  virtual void show_cursor(bool shown) = 0;
};

// Makes the calls a frame of the renderer stands for.
void replay_frame(std::string_view frame, ConsoleCalls& calls);

// The console attribute word for a colour (0-7 as the renderer numbers them:
// black, red, green, yellow, blue, magenta, cyan, white) or -1, reversed or
// not, on a console whose own attribute is normal.
unsigned short console_attribute(int fg, bool reverse, unsigned short normal);

// What becomes of the program's own screen buffer when the window is seen
// at a size: the buffer is the window's size, so that nothing scrolls, but
// never smaller than the screen needs (least). A classic console cannot
// make its window larger than its buffer: a buffer made as small as a
// small window would keep the window that small, and the screen could
// never be shown again. While the buffer is larger than the window, the
// window is kept at the buffer's top left, where the too-small notice is.
struct BufferFit {
  int cols = 0, rows = 0;  // the buffer's size to be
  bool resize = false;     // the buffer is not that size now
  bool to_top_left = false;  // the window is to be moved to the top left
};
struct ConsoleView {
  int buffer_cols = 0, buffer_rows = 0;           // the buffer's size now
  int left = 0, top = 0, cols = 0, rows = 0;      // the window on it
};
BufferFit fit_screen_buffer(const ConsoleView& now, int least_cols, int least_rows);

}  // namespace platform::windows
