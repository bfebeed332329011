// SPDX-License-Identifier: MIT
// The console the system writes to: Shift-JIS text, the bell and the PC-98
// escape sequences go into one output stream; the cursor is placed by column
// and row, counted from 1.
#pragma once

#include <string_view>

namespace platform {

// The places of the choices of a list: the first at column x, row y, each
// next one dx columns and dy rows further on, count of them.
struct ChoiceList {
  int x = 0, y = 0, dx = 0, dy = 0, count = 0;
  bool operator==(const ChoiceList&) const = default;
};

class Console {
 public:
  virtual ~Console() = default;
  // Bytes as the system writes them: Shift-JIS text, BEL (0x07), ESC sequences.
  virtual void write(std::string_view bytes) = 0;
  // Text that stands on the screen as it is: every byte takes its cell, ESC
  // and BEL included, nothing is interpreted. Text read from data files goes
  // this way, so that it cannot command the console.
  virtual void write_text(std::string_view bytes) { write(bytes); }
  // Everything written so far is on the screen when this returns.
  virtual void flush() = 0;
  virtual void gotoxy(int x, int y) = 0;
  // Clears the whole screen and puts the cursor at the top left.
  virtual void clrscr() = 0;
  // The terminal is handed to another program (the editor) and taken back;
  // taking it back redraws the whole screen.
  virtual void suspend() {}
  virtual void resume() {}
  // The marked choice of a list stands at column x, row y while the list
  // waits for keys. A host may rest its own cursor there, where the user's
  // eye and a screen reader follow it; by default nothing happens.
  virtual void mark_choice(int /*x*/, int /*y*/) {}
  // The choices of a list that begins to wait for keys, and an empty list
  // (a count of 0) once it has taken its choice. A host may offer them in a
  // form of its own besides the screen; by default nothing happens.
  virtual void offer_choices(const ChoiceList& /*list*/) {}
  // True for a console that keeps nothing written to it: nothing need be
  // drawn for it.
  virtual bool discards() const { return false; }
};

// A console that keeps nothing: bells and text are dropped.
class NullConsole : public Console {
 public:
  void write(std::string_view) override {}
  void flush() override {}
  void gotoxy(int, int) override {}
  void clrscr() override {}
  bool discards() const override { return true; }
};

// The console calls of the system, forwarded to the installed console.
void write(std::string_view bytes);
void write_text(std::string_view bytes);
void flush();
void gotoxy(int x, int y);
void clrscr();
void mark_choice(int x, int y);
void offer_choices(const ChoiceList& list);
// True when the installed console keeps nothing, or none is installed: what
// would be drawn can be left out.
bool console_discards();
// Start-up settings, written into the console stream as their byte sequences.
void textmode(int mode);       // mode 0: 25-line text mode, screen cleared
void setcursortype(int type);  // 0: cursor hidden
void pc98fkeyoff();            // function-key line hidden

}  // namespace platform
