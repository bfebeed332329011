// SPDX-License-Identifier: MIT
// Key data and the keyboard calls of the system on the installed keyboard.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/services.h"

namespace platform {
namespace {

TEST(KeyData, HoldsAScanCodeAndACharacter) {
  struct Case {
    int scan;
    unsigned char character;
    bool empty;
  };
  // The character alone does not decide emptiness: kScanReturn with 0x00 is still a key, while
  // kScanEsc with 0x00 counts as none.
  const Case cases[] = {
      {kScanDown, 0x41, false},
      {kScanEsc, 0x1B, false},  // ESC is told from no key by its character
      {kScanReturn, 0x00, false},
      {0xFF, 0xFF, false},  // the top scan code reads back whole, not negative
      {kScanEsc, 0x00, true},
  };
  for (const Case& c : cases) {
    const KeyData data(c.scan, c.character);
    EXPECT_EQ(data.scan_code(), c.scan) << c.scan;
    EXPECT_EQ(data.character(), c.character) << c.scan;
    EXPECT_EQ(data.empty(), c.empty) << c.scan;
  }
  // Key data built from nothing is the "no key" answer that the calls below are compared with.
  EXPECT_TRUE(KeyData().empty());
  // Equality has to look at both halves: the first pair differs in the character alone, the second
  // in the scan code alone.
  EXPECT_NE(KeyData(kScanReturn, 0x0D), KeyData(kScanReturn, 0x00));
  EXPECT_NE(KeyData(kScanUp, 0x00), KeyData(kScanDown, 0x00));
}

// Notes each key function called and answers with key data of its own.
class CallingKeyboard : public Keyboard {
 public:
  // Each override adds its own word to the notes and gives a different answer, so a call sent to
  // the wrong function shows up twice, and a repeated call shows as a repeated word.
  KeyData wait_key() override {
    calls += "wait ";
    return {kScanReturn, 0x0D};
  }
  KeyData sense_key() override {
    calls += "sense ";
    return {kScanUp, 0x00};
  }
  KeyData remove_key() override {
    calls += "remove ";
    return {kScanDown, 0x01};
  }
  std::string calls;
};

TEST(KeyboardCalls, EachFunctionNumberReachesItsKeyFunction) {
  struct Case {
    int function;
    std::string calls;
    KeyData answer;
  };
  const Case cases[] = {
      {0, "wait ", {kScanReturn, 0x0D}},
      {1, "sense ", {kScanUp, 0x00}},
      {5, "remove ", {kScanDown, 0x01}},
      {2, "", {}},
      {3, "", {}},
      {4, "", {}},
      {6, "", {}},
      {-1, "", {}},
  };
  for (const Case& c : cases) {
    // A fresh keyboard for each case starts with empty notes. It is declared before the services
    // that point to it, so it outlives them.
    CallingKeyboard keyboard;
    ScopedServices installed({.keyboard = &keyboard});
    EXPECT_EQ(pc98key(c.function), c.answer) << "function " << c.function;
    EXPECT_EQ(keyboard.calls, c.calls) << "function " << c.function;
  }
}

TEST(KeyboardCalls, BreakCheckingStateIsKeptByTheKeyboard) {
  CallingKeyboard keyboard;
  ScopedServices installed({.keyboard = &keyboard});
  EXPECT_EQ(getcbrk(), 0) << "off to begin with";
  // The 5 is kept as given, not reduced to 1, and a value set on the keyboard itself is what
  // getcbrk then reports, so there is no second copy of the state.
  setcbrk(5);
  EXPECT_EQ(keyboard.break_checking(), 5);
  keyboard.set_break_checking(1);
  EXPECT_EQ(getcbrk(), 1);
  EXPECT_EQ(keyboard.calls, "") << "the state is no key function";
}

TEST(KeyboardCalls, WithoutAKeyboardNoKeyComesAndBreakCheckingIsOff) {
  // The function numbers are the three that reach a keyboard in the test above. With none
  // installed, the 5 is dropped and the state still reads as 0.
  ScopedServices none({});
  for (int function : {0, 1, 5}) EXPECT_TRUE(pc98key(function).empty()) << "function " << function;
  setcbrk(5);
  EXPECT_EQ(getcbrk(), 0);
}

}  // namespace
}  // namespace platform
