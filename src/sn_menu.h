// SPDX-License-Identifier: MIT
// The console layer of the system: the text view, the panel frame, the key
// waits, the choice scanner and the data file menu.
#pragma once

#include <cstdint>
#include <string_view>

#include "src/text.h"

namespace eck {

// Writes a text or a number at a position, in a colour, padded to a field
// width. Each screen routine builds one for the length of its call.
class TView {
 public:
  TView() = default;

  void tgetw(int width);
  void tgetc(int colour);
  void tgetisw(int flag);
  int getlinmax() const { return 25; }

  void tsay(int x, int y, int colour, std::string_view text);
  void tsay(int x, int y, std::string_view text);
  void tsay(std::string_view text);
  void tsay(int x, int y, int n);
  void tsay(int n);
  void tsay();
  void tcol(int colour);
  void tframe(int x, int y, int w, int h, int colour);
  void tclr(int x, int y, int w, int n);
  void tnclr(int x, int y, int w);

  int16_t tv_x = 0;
  int16_t tv_y = 0;
  int16_t tv_width = 0;
  int16_t tv_colour = 0;
  int16_t tv_isw = 0;
  // Holds at most 119 bytes of text; a longer text is cut there, which lies
  // past the right edge of the screen from any column the system writes at.
  Buf<120> tv_text{};
  // The length of the text in tv_text.
  int16_t tv_length = 0;

 private:
  void set(std::string_view text);
  void text_out();
  void number_out(int n);
};

// Rings the console's bell.
void bell();

// Waits for one key and returns its scan code.
class Key {
 public:
  int get();
};

// Returns the scan code of a waiting key, removing it, or -1 when none waits.
class NoWaitKey {
 public:
  int get();
};

// A marker moved over a short list with the cursor keys; RETURN takes the
// marked choice, ESC the last one.
class Scan {
 public:
  void set(int x, int y, int dx, int dy, int count);
  int kscan();
  void MS_table(int scan);
  void tag();
  void tagclr();

  int16_t sc_cursor = 0;
  int16_t sc_hstep = 0;
  int16_t sc_vstep = 0;
  int16_t sc_dx = 0;
  int16_t sc_dy = 0;
  int16_t sc_x = 0;
  int16_t sc_y = 0;
  int16_t sc_done = 0;
  int16_t sc_count = 0;
};

// The panel frame drawn on every screen, and the menu's geometry.
class MenuBase {
 public:
  void rpanel();

  int16_t mb_lines = 0;
  int16_t mb_x = 16;
  int16_t mb_y = 5;
  int16_t mb_namew = 16;
  int16_t mb_infow = 24;
  int16_t mb_tailw = 10;
};

// The data file menu.
class MenuFiles : public MenuBase {
 public:
  void datinf(int i, std::string_view name, std::string_view info);
  int chkmenu(int n);
};

}  // namespace eck
