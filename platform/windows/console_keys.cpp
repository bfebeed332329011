// SPDX-License-Identifier: MIT
#include "platform/windows/console_keys.h"

namespace platform::windows {

namespace {

// Virtual-key codes of the Win32 API.
constexpr std::uint16_t kVkReturn = 0x0D, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12, kVkPause = 0x13,
                        kVkCapital = 0x14, kVkKana = 0x15, kVkJunja = 0x17, kVkFinal = 0x18, kVkKanji = 0x19,
                        kVkEscape = 0x1B, kVkConvert = 0x1C, kVkNonConvert = 0x1D, kVkAccept = 0x1E,
                        kVkModeChange = 0x1F, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28,
                        kVkLeftWin = 0x5B, kVkRightWin = 0x5C, kVkApps = 0x5D, kVkNumLock = 0x90,
                        kVkScroll = 0x91, kVkLeftShift = 0xA0, kVkRightMenu = 0xA5, kVkProcessKey = 0xE5;

bool only_changes_others(std::uint16_t vk) {
  switch (vk) {
    case kVkShift:
    case kVkControl:
    case kVkMenu:
    case kVkPause:
    case kVkCapital:
    case kVkKana:
    case kVkJunja:
    case kVkFinal:
    case kVkKanji:
    case kVkConvert:
    case kVkNonConvert:
    case kVkAccept:
    case kVkModeChange:
    case kVkLeftWin:
    case kVkRightWin:
    case kVkApps:
    case kVkNumLock:
    case kVkScroll:
    case kVkProcessKey:
      return true;
    default:
      return vk >= kVkLeftShift && vk <= kVkRightMenu;
  }
}

HostKey key(int scan, unsigned char ch) { return HostKey{HostKey::Kind::Key, KeyData(scan, ch)}; }

}  // namespace

std::optional<HostKey> map_key(const KeyEvent& event) {
  if (!event.down || only_changes_others(event.virtual_key)) return std::nullopt;
  // The character goes along where it is one byte; the system acts on the
  // scan code alone.
  const unsigned char ch = event.unicode < 0x80 ? static_cast<unsigned char>(event.unicode) : 0;
  // A terminal sends ESC before a key to say it was pressed with Alt, and
  // the console in front of it (Wine's, a remote session's) makes ESC and
  // the next key one such key when it reads them together, as it does when
  // they are typed quickly: RETURN and the cursor keys pressed with Alt are
  // any other key, as the terminal host takes them, so that ESC typed just
  // before RETURN never takes the marked choice.
  const bool moves_or_takes = event.virtual_key == kVkReturn ||
                              (event.virtual_key >= kVkLeft && event.virtual_key <= kVkDown);
  if (event.alt && moves_or_takes) return key(kScanOther, ch);
  switch (event.virtual_key) {
    case kVkEscape:
      return key(kScanEsc, 0x1b);
    case kVkReturn:
      return key(kScanReturn, '\r');
    case kVkUp:
      return key(kScanUp, 0);
    case kVkLeft:
      return key(kScanLeft, 0);
    case kVkRight:
      return key(kScanRight, 0);
    case kVkDown:
      return key(kScanDown, 0);
    default:
      break;
  }
  if (event.unicode == 0x03) return HostKey{HostKey::Kind::Break, KeyData(kScanOther, ch)};
  if (event.unicode == 0x0c) return HostKey{HostKey::Kind::Redraw, KeyData(kScanOther, ch)};
  return key(kScanOther, ch);
}

}  // namespace platform::windows
