// SPDX-License-Identifier: MIT
#include "platform/posix/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using K = KeyDecoder;

// The scan codes of all whole keys the bytes make, read long after they
// came (so that a lone ESC has long stood for itself).
std::vector<int> scans(std::string_view bytes) {
  KeyDecoder d;
  d.feed(bytes, 0);
  std::vector<int> out;
  while (auto k = d.peek(10'000)) {
    EXPECT_FALSE(k->data.empty());
    out.push_back(k->data.scan_code());
    d.pop();
  }
  return out;
}

TEST(KeyDecoder, KeysTheSystemActsOn) {
  struct Case {
    const char* name;
    std::string bytes;
    int scan;
  };
  const Case cases[] = {
      {"ESC", "\x1b", kScanEsc},
      {"Enter", "\r", kScanReturn},
      {"Ctrl-J", "\n", kScanReturn},
      {"keypad Enter", "\x1bOM", kScanReturn},
      {"up", "\x1b[A", kScanUp},
      {"down", "\x1b[B", kScanDown},
      {"right", "\x1b[C", kScanRight},
      {"left", "\x1b[D", kScanLeft},
      {"up, application mode", "\x1bOA", kScanUp},
      {"down, application mode", "\x1bOB", kScanDown},
      {"right, application mode", "\x1bOC", kScanRight},
      {"left, application mode", "\x1bOD", kScanLeft},
  };
  for (const auto& c : cases) EXPECT_EQ(scans(c.bytes), std::vector<int>{c.scan}) << c.name;
}

TEST(KeyDecoder, EveryOtherKeyIsOneIgnoredKey) {
  const std::string cases[] = {" ",
                               "a",
                               "\x1bOP" /* F1 */,
                               "\x1b[15~" /* F5 */,
                               "\x1b[1;2A" /* shift up */,
                               "\x1b[3~" /* delete */,
                               "\x1bx" /* alt x */,
                               "\x7f",
                               std::string(1, '\0')};
  for (const auto& bytes : cases) EXPECT_EQ(scans(bytes), std::vector<int>{kScanOther}) << bytes.substr(1);
}

TEST(KeyDecoder, LoneEscTakesEffectAfterTheDelayOnly) {
  KeyDecoder d;  // the default delay
  d.feed("\x1b", 1000);
  EXPECT_FALSE(d.peek(1000));
  EXPECT_FALSE(d.peek(1099));
  EXPECT_EQ(d.wait_ms(1050), 50);
  auto k = d.peek(1100);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->data.scan_code(), kScanEsc);
  EXPECT_EQ(k->data.character(), 0x1b);

  KeyDecoder slow(KeyDecoder::esc_delay_from("400"));
  slow.feed("\x1b", 0);
  EXPECT_FALSE(slow.peek(399));
  EXPECT_TRUE(slow.peek(400));
}

TEST(KeyDecoder, SequenceCutByASlowLinkIsNotEsc) {
  KeyDecoder d;
  d.feed("\x1b[", 0);
  EXPECT_FALSE(d.peek(500)) << "a begun sequence waits for its end";
  d.feed("A", 600);
  auto k = d.peek(600);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->data.scan_code(), kScanUp);

  // A sequence that never ends is given up in the end, as an ignored key.
  KeyDecoder e;
  e.feed("\x1bO", 0);
  EXPECT_FALSE(e.peek(K::kSequenceLimit - 1));
  k = e.peek(K::kSequenceLimit);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->data.scan_code(), kScanOther);
}

// A control sequence that never ends, as a paste of ESC [ and a megabyte of
// digits makes it: it is given up as one ignored key once it is longer than
// any key, what follows of it is passed over as it comes without being held,
// and the keys after it are read as keys.
TEST(KeyDecoder, EndlessSequenceIsGivenUpAfterABoundedNumberOfBytes) {
  struct Case {
    const char* name;
    std::string after;       // what comes after the digits
    std::vector<int> scans;  // the keys read after the ignored one
  };
  const Case cases[] = {
      {"the final byte ends it", "Bx\x1b[A", {kScanOther, kScanUp}},
      {"a byte that cannot belong to it ends it", "\r\x1b[B", {kScanReturn, kScanDown}},
      {"an ESC ends it", "\x1b[A", {kScanUp}},
  };
  for (const auto& c : cases) {
    KeyDecoder d;
    std::vector<int> got;
    auto drain = [&](K::Millis now) {
      while (auto k = d.peek(now)) {
        got.push_back(k->data.scan_code());
        d.pop();
      }
    };
    std::string chunk(256, '0');
    d.feed("\x1b[", 0);
    for (int i = 0; i < 4096; ++i) {
      d.feed(chunk, i / 64);
      drain(i / 64);
      ASSERT_LT(d.held(), K::kSequenceBytes) << c.name << ": bytes held after chunk " << i;
    }
    ASSERT_EQ(got, std::vector<int>{kScanOther}) << c.name << ": the given up sequence";
    got.clear();
    d.feed(c.after, 100);
    drain(100);
    EXPECT_EQ(got, c.scans) << c.name;
  }

  // Digits typed after a pause are keys again.
  KeyDecoder d;
  d.feed("\x1b[" + std::string(40, '1'), 0);
  EXPECT_EQ(d.peek(0)->data.scan_code(), kScanOther);
  d.pop();
  EXPECT_FALSE(d.peek(0)) << "the rest of the sequence is passed over";
  d.feed("1", K::kSequenceLimit);
  auto k = d.peek(K::kSequenceLimit);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->data.character(), '1');

  // The longest sequence that is still a key stays one key.
  EXPECT_EQ(scans("\x1b[" + std::string(K::kSequenceBytes - 3, '1') + "~x"),
            (std::vector<int>{kScanOther, kScanOther}));
}

TEST(KeyDecoder, KeysComingTogetherAreTakenOneByOne) {
  EXPECT_EQ(scans("\x1b\x1b[B\r"), (std::vector<int>{kScanEsc, kScanDown, kScanReturn}));
  EXPECT_EQ(scans("\x1b[Ax\x1bOB"), (std::vector<int>{kScanUp, kScanOther, kScanDown}));
}

TEST(KeyDecoder, PeekLeavesTheKeyUntilPopped) {
  KeyDecoder d;
  d.feed("\r\x1b[A", 0);
  EXPECT_EQ(d.peek(0)->data.scan_code(), kScanReturn);
  EXPECT_EQ(d.peek(0)->data.scan_code(), kScanReturn);
  d.pop();
  EXPECT_EQ(d.peek(0)->data.scan_code(), kScanUp);
  d.pop();
  EXPECT_FALSE(d.peek(0));
  EXPECT_EQ(d.wait_ms(0), -1);
}

TEST(KeyDecoder, InterruptAndRedrawKeysAreMarked) {
  KeyDecoder d;
  d.feed("\x03\x0c", 0);
  auto k = d.peek(0);
  ASSERT_TRUE(k);
  EXPECT_EQ(k->kind, HostKey::Kind::Break);
  EXPECT_EQ(k->data.scan_code(), kScanOther) << "read as an ordinary key it is ignored";
  d.pop();
  EXPECT_EQ(d.peek(0)->kind, HostKey::Kind::Redraw);
}

TEST(KeyDecoder, EscDelayFromTheEnvironment) {
  EXPECT_EQ(KeyDecoder::esc_delay_from(nullptr), 100);
  EXPECT_EQ(KeyDecoder::esc_delay_from(""), 100);
  EXPECT_EQ(KeyDecoder::esc_delay_from("25"), 25);
  EXPECT_EQ(KeyDecoder::esc_delay_from("abc"), 100);
  EXPECT_EQ(KeyDecoder::esc_delay_from("-5"), 100);
}

}  // namespace
}  // namespace platform

#include "platform/testing/scripted_keyboard.h"

namespace platform {
namespace {

TEST(ScriptedKeyboard, PlaysTheScriptAndAnswersEscOnceDry) {
  ScriptedKeyboard kb{kScanDown, kScanEsc, kScanReturn};
  int dry_calls = 0;
  kb.on_dry = [&] { ++dry_calls; };
  EXPECT_EQ(kb.sense_key().scan_code(), kScanDown);
  EXPECT_EQ(kb.sense_key().scan_code(), kScanDown) << "sensing leaves the key waiting";
  kb.remove_key();
  EXPECT_FALSE(kb.sense_key().empty()) << "a waiting ESC is still a waiting key";
  EXPECT_EQ(kb.sense_key().scan_code(), kScanEsc);
  kb.remove_key();
  EXPECT_EQ(kb.wait_key(), KeyData(kScanReturn, 0));
  EXPECT_FALSE(kb.ran_dry());
  EXPECT_EQ(kb.wait_key().scan_code(), kScanEsc);
  EXPECT_FALSE(kb.sense_key().empty());
  EXPECT_TRUE(kb.ran_dry());
  EXPECT_EQ(dry_calls, 1);
  kb.set_break_checking(5);
  EXPECT_EQ(kb.break_checking(), 5);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(CursorReport, IsTakenOutOfTheKeysAroundIt) {
  struct Case {
    std::string in;
    std::optional<int> col;
    std::string left;
  };
  const Case cases[] = {
      {"\x1b[1;3R", 3, ""},
      {"\x1b[1;2R", 2, ""},
      {"a\x1b[A\x1b[12;3Rb", 3, "a\x1b[Ab"},   // keys typed before and after stay keys
      {"\x1b[1;3", std::nullopt, "\x1b[1;3"},  // not whole yet
      {"\x1b[1R", std::nullopt, "\x1b[1R"},
  };
  for (const auto& c : cases) {
    std::string bytes = c.in;
    EXPECT_EQ(take_cursor_report(bytes), c.col) << c.in.substr(1);
    EXPECT_EQ(bytes, c.left) << c.in.substr(1);
  }
}

}  // namespace
}  // namespace platform
