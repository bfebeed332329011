// SPDX-License-Identifier: MIT
// The terminal both real hosts share, on a host of the test's own: what it
// draws, how often, while the window is too small, and which keys it keeps.
#include "platform/native/terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/ansi_caps.h"

namespace platform {
namespace {

// A host whose output is a string, whose size is set by the test, and
// whose input is a script: each read takes the next step of it.
class TestHost : public Terminal {
 public:
  using Terminal::Size;
  struct Step {
    std::optional<Size> resize;  // the window takes this size first
    std::optional<HostKey> key;
  };

  TestHost() : Terminal(TerminalFacts{}, ansi_caps(), "test window") {}
  ~TestHost() override { restore(); }

  void restore() override { set_active(false); }

  std::string out;
  int frames = 0;  // writes to the terminal
  Size size{25, 80};
  std::deque<Step> script;

 private:
  void take() override {}
  void measure_ambiguous_width() override {}
  std::optional<Size> read_size() override { return size; }
  void emit(std::string_view bytes) override {
    out += bytes;
    ++frames;
  }
  void read_input(int) override {
    if (script.empty()) return;
    const Step step = script.front();
    script.pop_front();
    if (step.resize) size = *step.resize;
    if (step.key) push_key(*step.key);
  }
  void end_by_break() override { std::_Exit(130); }
};

HostKey key(unsigned char ch, HostKey::Kind kind = HostKey::Kind::Key) {
  return HostKey{kind, KeyData(kScanOther, ch)};
}

// A check writes its progress line far more often than a display shows
// frames; the terminal draws at most once a frame, and a wait for a key
// draws what then stands.
TEST(TerminalTest, DrawsAtMostOnceAFrameAndWholeAtAKeyWait) {
  TestHost t;
  t.start();
  const int after_start = t.frames;
  const Millis began = steady_ms();
  constexpr int kWrites = 2000;
  for (int i = 0; i < kWrites; ++i) {
    t.gotoxy(1, 1);
    t.write("line " + std::to_string(i));
    t.flush();
  }
  const Millis spent = steady_ms() - began;
  EXPECT_LE(t.frames - after_start, spent / 16 + 2) << "in " << spent << " ms";
  EXPECT_LT(t.frames - after_start, kWrites / 4);

  t.out.clear();
  t.gotoxy(1, 2);
  t.write("last");
  t.script.push_back({std::nullopt, key('a')});
  EXPECT_EQ(t.wait_key(), KeyData(kScanOther, 'a'));
  EXPECT_NE(t.out.find("last"), std::string::npos) << t.out;
}

// While the window is smaller than the screen a notice stands in its place
// and keys do nothing; once it is large enough the screen comes back whole.
TEST(TerminalTest, TooSmallWindowShowsANoticeAndDropsKeys) {
  TestHost t;
  t.size = {20, 70};
  t.write("menu");
  t.start();
  EXPECT_NE(t.out.find("eck needs a test window of at least 80 x 24; this one is 70 x 20."), std::string::npos)
      << t.out;
  EXPECT_NE(t.out.find("Ctrl-C ends it meanwhile."), std::string::npos);
  EXPECT_EQ(t.out.find("menu"), std::string::npos);

  t.out.clear();
  t.script = {{std::nullopt, key('x')},
              {TestHost::Size{24, 80}, key('L', HostKey::Kind::Redraw)},
              {std::nullopt, key('y')}};
  EXPECT_EQ(t.wait_key(), KeyData(kScanOther, 'y'));  // 'x' was typed while nothing could be seen
  EXPECT_NE(t.out.find("menu"), std::string::npos) << t.out;
  EXPECT_TRUE(t.script.empty());
}

// The notice is whole in a narrow window too: each sentence is broken at
// spaces into lines that keep off the last column, none cut off.
TEST(TerminalTest, TooSmallNoticeIsWrappedWholeInANarrowWindow) {
  TestHost t;
  t.size = {20, 30};
  t.start();
  // The texts between the control strings, one per line of the notice.
  std::vector<std::string> lines;
  for (std::size_t at = t.out.find('\x1b'); at != std::string::npos;) {
    const std::size_t final = t.out.find_first_of("ABCDHJKm", at + 1);
    ASSERT_NE(final, std::string::npos) << t.out;
    const std::size_t next = t.out.find('\x1b', final);
    const std::string text = t.out.substr(final + 1, next == std::string::npos ? std::string::npos : next - final - 1);
    if (!text.empty()) lines.push_back(text);
    at = next;
  }
  std::string joined;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 29u) << line;
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined,
            "eck needs a test window of at least 80 x 24; this one is 30 x 20. "
            "eck goes on once the window is at least 80 x 24. Ctrl-C ends it meanwhile.");
}

// A sense leaves the key waiting; a remove takes it; both answer at once
// when none waits.
TEST(TerminalTest, SenseLeavesTheKeyAndRemoveTakesIt) {
  TestHost t;
  t.start();
  EXPECT_TRUE(t.remove_key().empty());
  t.script.push_back({std::nullopt, key('k')});
  EXPECT_EQ(t.sense_key(), KeyData(kScanOther, 'k'));
  EXPECT_EQ(t.sense_key(), KeyData(kScanOther, 'k'));
  EXPECT_EQ(t.remove_key(), KeyData(kScanOther, 'k'));
  EXPECT_TRUE(t.sense_key().empty());
}

#if GTEST_HAS_DEATH_TEST
// Ctrl-C typed on a window of the size given, with break checking on or off.
void type_ctrl_c(TestHost::Size size, int break_checking) {
  TestHost t;
  t.size = size;
  t.start();
  t.set_break_checking(break_checking);
  t.script.push_back({std::nullopt, key(0x03, HostKey::Kind::Break)});
  t.wait_key();
  std::_Exit(0);  // it was a key
}

// Ctrl-C ends the run with break checking on, and while the window is too
// small whether it is on or not; otherwise it is a key like any other.
TEST(TerminalDeathTest, CtrlCEndsTheRunWhenBreakCheckingIsOnOrTheWindowTooSmall) {
  EXPECT_EXIT(type_ctrl_c({25, 80}, 0), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(type_ctrl_c({25, 80}, 1), testing::ExitedWithCode(130), "");
  EXPECT_EXIT(type_ctrl_c({20, 70}, 0), testing::ExitedWithCode(130), "");
}
#endif

}  // namespace
}  // namespace platform
