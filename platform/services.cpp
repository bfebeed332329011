#include "platform/services.h"

namespace platform {

Services& services() {
  thread_local Services installed;
  return installed;
}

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

KeyData pc98key(int function) {
  Keyboard* keyboard = services().keyboard;
  if (!keyboard) return {};
  switch (function) {
    case 0:
      return keyboard->wait_key();
    case 1:
      return keyboard->sense_key();
    case 5:
      return keyboard->remove_key();
    default:
      return {};
  }
}
int getcbrk() { return services().keyboard ? services().keyboard->break_checking() : 0; }
void setcbrk(int state) {
  if (services().keyboard) services().keyboard->set_break_checking(state);
}

void error_write(std::string_view text) {
  if (services().errors) services().errors->write(text);
}

}  // namespace platform
