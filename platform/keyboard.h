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

// Scan codes the system acts on, and the one the host gives every other key.
inline constexpr int kScanEsc = 0x00;
inline constexpr int kScanReturn = 0x1C;
inline constexpr int kScanUp = 0x3A;
inline constexpr int kScanLeft = 0x3B;
inline constexpr int kScanRight = 0x3C;
inline constexpr int kScanDown = 0x3D;
inline constexpr int kScanOther = 0x7F;

int pc98key(int function);
int getcbrk();
void setcbrk(int state);

}  // namespace platform
