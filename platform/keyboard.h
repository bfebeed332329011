// SPDX-License-Identifier: MIT
// The keyboard as the system knows it: key data with the PC-98 scan code in
// the high byte, and the break-checking state saved and set around each call.
#pragma once

#include <cstdint>

namespace platform {

// One key as the keyboard gives it: the scan code in the high byte of a
// 16-bit word, the character code in the low byte. The word 0 stands for no
// key, so a key whose scan code is 0 (ESC) carries its character to be told
// apart from none.
class KeyData {
 public:
  constexpr KeyData() = default;
  constexpr KeyData(int scan_code, unsigned char character)
      : word_(static_cast<std::uint16_t>((scan_code & 0xFF) << 8 | character)) {}

  constexpr int scan_code() const { return word_ >> 8; }
  constexpr int character() const { return word_ & 0xFF; }
  // True for the "no key waits" answer of a sense.
  constexpr bool empty() const { return word_ == 0; }
  constexpr bool operator==(const KeyData&) const = default;

 private:
  std::uint16_t word_ = 0;
};

// Every keyboard: the three key functions, and the break-checking state,
// which the keyboard keeps and the system saves, sets and restores around
// each call. 0 is off; while it is on, the interrupt key ends the program
// where the host can tell that key apart.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for a key and returns its key data.
  virtual KeyData wait_key() = 0;
  // The key data of a waiting key, which stays waiting; empty when none waits.
  virtual KeyData sense_key() = 0;
  // Takes a waiting key out of the buffer without waiting and returns it;
  // empty when none waited.
  virtual KeyData remove_key() = 0;

  int break_checking() const { return break_checking_; }
  void set_break_checking(int state) { break_checking_ = state; }

 private:
  int break_checking_ = 0;
};

// Scan codes the system acts on, and the one the host gives every other key.
inline constexpr int kScanEsc = 0x00;
inline constexpr int kScanReturn = 0x1C;
inline constexpr int kScanUp = 0x3A;
inline constexpr int kScanLeft = 0x3B;
inline constexpr int kScanRight = 0x3C;
inline constexpr int kScanDown = 0x3D;
inline constexpr int kScanOther = 0x7F;

// The keyboard calls of the system, on the installed keyboard. pc98key takes
// the keyboard function by its number: 0 waits for a key, 1 senses a waiting
// key, 5 removes a waiting key; any other number does nothing and answers
// empty key data.
KeyData pc98key(int function);
int getcbrk();
void setcbrk(int state);

}  // namespace platform
