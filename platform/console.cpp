// SPDX-License-Identifier: MIT
// The console calls of the system go to the console installed for the
// calling thread; with none installed they do nothing.
#include "platform/console.h"

#include "platform/services.h"

namespace platform {

void write(std::string_view bytes) {
  if (services().console) services().console->write(bytes);
}
void write_text(std::string_view bytes) {
  if (services().console) services().console->write_text(bytes);
}
void flush() {
  if (services().console) services().console->flush();
}
void gotoxy(int x, int y) {
  if (services().console) services().console->gotoxy(x, y);
}
void clrscr() {
  if (services().console) services().console->clrscr();
}
void mark_choice(int x, int y) {
  if (services().console) services().console->mark_choice(x, y);
}
void offer_choices(const ChoiceList& list) {
  if (services().console) services().console->offer_choices(list);
}
bool console_discards() {
  const Console* console = services().console;
  return console == nullptr || console->discards();
}

// The PC-98 console's own settings sequences.
void textmode(int mode) {
  if (mode == 0) write("\x1b[>3l\x1b[2J");
}
void setcursortype(int type) {
  if (type == 0) write("\x1b[>5h");
}
void pc98fkeyoff() { write("\x1b[>1h"); }

}  // namespace platform
