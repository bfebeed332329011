// SPDX-License-Identifier: MIT
#include "platform/posix/terminfo.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Descriptions of older terminals (vt100 among them) put delays into their
// control strings; written as they stand, "$<5>" lands on the screen.
TEST(TerminfoStrings, DelaysAreTakenOut) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const auto& c :
       {Case{"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"}, Case{"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
        Case{"$<50>\x1b[H\x1b[J", "\x1b[H\x1b[J"}, Case{"\x1b[7m$<2.5*/>x$<1/*>", "\x1b[7mx"},
        Case{"a$<>b", "a$<>b"},          // no delay: kept as written
        Case{"a$<x>b$<5", "a$<x>b$<5"},  // broken off
        Case{"\x1b[0m", "\x1b[0m"}}) {
    EXPECT_EQ(without_delays(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace platform
