// The keyboard as the system knows it: key data with the PC-98 scan code in
// the high byte, and the break-checking state saved and set around each call.
#pragma once

namespace platform {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Function 0 waits for a key and returns its key data; 1 returns the key
  // data of a waiting key without removing it, or 0 when none waits; 5
  // removes a waiting key without waiting.
  virtual int pc98key(int function) = 0;
  virtual int getcbrk() = 0;
  virtual void setcbrk(int state) = 0;
};

int pc98key(int function);
int getcbrk();
void setcbrk(int state);

}  // namespace platform
