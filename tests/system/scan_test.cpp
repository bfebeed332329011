// SPDX-License-Identifier: MIT
// Key waits, the keyboard poll, the choice scanner and the data file menu.
#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "src/sn_menu.h"
#include "tests/system/console_support.h"

namespace eck::test {
namespace {

using platform::kScanDown;
using platform::kScanEsc;
using platform::kScanLeft;
using platform::kScanReturn;
using platform::kScanRight;
using platform::kScanUp;

// A keyboard whose buffer can be empty, which notes every call with the
// break-checking state it was made in.
class ProbeKeyboard : public platform::Keyboard {
 public:
  ProbeKeyboard() { set_break_checking(3); }

  enum Function { kWait, kSense, kRemove };
  platform::KeyData wait_key() override { return take(kWait); }
  platform::KeyData sense_key() override {
    calls.push_back({kSense, break_checking()});
    return waiting.empty() ? platform::KeyData{} : waiting.front();
  }
  platform::KeyData remove_key() override { return take(kRemove); }

  struct Call {
    Function function;
    int break_state;
    bool operator==(const Call&) const = default;
  };
  std::deque<platform::KeyData> waiting;
  std::vector<Call> calls;

 private:
  platform::KeyData take(Function function) {
    calls.push_back({function, break_checking()});
    if (waiting.empty()) return {};
    const platform::KeyData data = waiting.front();
    waiting.pop_front();
    return data;
  }
};

class KeyTest : public ::testing::Test {
 protected:
  KeyTest() : scope_(with_keyboard(&keyboard_)) {}
  static platform::Services with_keyboard(platform::Keyboard* k) {
    platform::Services s;
    s.keyboard = k;
    return s;
  }
  ProbeKeyboard keyboard_;
  platform::ScopedServices scope_;
};

TEST_F(KeyTest, KeyWaitsWithBreakCheckingOffAndRestoresIt) {
  keyboard_.waiting = {{0x3D, 0x41}};
  EXPECT_EQ(Key().get(), 0x3D);
  EXPECT_EQ(keyboard_.calls, (std::vector<ProbeKeyboard::Call>{{ProbeKeyboard::kWait, 0}}));
  EXPECT_EQ(keyboard_.break_checking(), 3);
  EXPECT_TRUE(keyboard_.waiting.empty());
}

TEST_F(KeyTest, PollWithoutAKeyAnswersMinusOneAndTakesNothing) {
  EXPECT_EQ(NoWaitKey().get(), -1);
  EXPECT_EQ(keyboard_.calls, (std::vector<ProbeKeyboard::Call>{{ProbeKeyboard::kSense, 5}}));
  EXPECT_EQ(keyboard_.break_checking(), 3);
}

TEST_F(KeyTest, PollWithAKeyTakesItFromTheBuffer) {
  keyboard_.waiting = {{0x1C, 0x0D}, {0x3A, 0x00}};
  EXPECT_EQ(NoWaitKey().get(), 0x1C);
  EXPECT_EQ(keyboard_.calls,
            (std::vector<ProbeKeyboard::Call>{{ProbeKeyboard::kSense, 5}, {ProbeKeyboard::kRemove, 5}}));
  EXPECT_EQ(keyboard_.break_checking(), 3);
  EXPECT_EQ(keyboard_.waiting, (std::deque<platform::KeyData>{{0x3A, 0x00}}));
}

TEST_F(KeyTest, PollReadsEscWhoseKeyDataIsOnlyItsCharacter) {
  keyboard_.waiting = {{0x00, 0x1B}};  // the scan code of ESC is 0
  EXPECT_EQ(NoWaitKey().get(), 0x00);
}

using ScanTest = ConsoleTest;

TEST_F(ScanTest, KeysMoveTheMarkAndReturnOrEscTakeAChoice) {
  struct Case {
    int count;
    std::vector<int> keys;
    int taken;
  };
  const int space = 0x34, letter_a = 0x1D, f1 = 0x62;
  const Case cases[] = {
      {3, {kScanReturn}, 0},                        // the mark starts on the first choice
      {3, {kScanEsc}, 2},                           // ESC takes the last choice
      {3, {kScanDown, kScanEsc}, 2},                // whatever is marked
      {16, {kScanEsc}, 15},                         // the longest list of the system
      {3, {kScanUp, kScanReturn}, 0},               // no wrap at the top
      {2, {kScanDown, kScanDown, kScanReturn}, 1},  // nor at the bottom
      {3, {kScanRight, kScanRight, kScanLeft, kScanReturn}, 1},
      {3, {kScanDown, kScanDown, kScanUp, kScanReturn}, 1},
      {3, {space, letter_a, f1, 0xFF, kScanReturn}, 0},  // other keys are read and change nothing
  };
  for (const Case& c : cases) {
    for (int key : c.keys) keyboard_.push(key);
    Scan scan;
    scan.set(14, 5, 0, 1, c.count);
    EXPECT_EQ(scan.kscan(), c.taken) << "count " << c.count << ", " << c.keys.size() << " keys";
    EXPECT_TRUE(keyboard_.empty());
  }
}

TEST_F(ScanTest, MarkerFollowsTheCursorAndBlanksTheOthers) {
  keys({kScanDown, kScanReturn});
  Scan scan;
  scan.set(14, 5, 0, 1, 3);
  EXPECT_EQ(scan.kscan(), 1);
  // While the first key waited, the mark stood on the first choice.
  ASSERT_EQ(keyboard_.seen.size(), 2u);
  EXPECT_EQ(keyboard_.seen[0].text(5, 14, 2), "＞");
  EXPECT_EQ(keyboard_.seen[0].colour(14, 5), 11);
  // The mark stays on the screen after the choice.
  EXPECT_EQ(text(14, 5, 2), "  ");
  EXPECT_EQ(colour(14, 5), 0);
  EXPECT_EQ(text(14, 6, 2), "＞");
  EXPECT_EQ(colour(14, 6), 11);
  EXPECT_EQ(colour(15, 6), 11);
  EXPECT_EQ(text(14, 7, 2), "  ");
  EXPECT_EQ(colour(14, 7), 0);
}

TEST_F(ScanTest, MarkersStandByTheStepsOfTheList) {
  keys({kScanRight, kScanRight, kScanReturn});
  Scan scan;
  scan.set(10, 3, 4, 0, 3);  // a row of three choices, four columns apart
  EXPECT_EQ(scan.kscan(), 2);
  EXPECT_EQ(text(10, 3, 12), "        ＞  ");
  EXPECT_EQ(colour(10, 3), 0);
  EXPECT_EQ(colour(18, 3), 11);
}

// The console is told of the list as it begins to wait and once it has its
// choice, whatever key took it, and where the marked choice stands each time
// it is drawn.
TEST_F(ScanTest, TheConsoleIsToldOfTheListAndWhereTheMarkedChoiceStands) {
  using Mark = StreamConsole::Mark;
  struct Case {
    int x, y, dx, dy, count, cursor;
    std::vector<int> keys;
    std::vector<Mark> marks;
  };
  const Case cases[] = {
      {14, 5, 0, 1, 3, 0, {kScanDown, kScanReturn}, {{14, 5}, {14, 6}}},
      {10, 3, 4, 0, 3, 0, {kScanRight, kScanRight, kScanReturn}, {{10, 3}, {14, 3}, {18, 3}}},
      {16, 3, 0, 1, 2, 0, {kScanUp, kScanEsc}, {{16, 3}, {16, 3}}},  // ESC is taken without a mark
      {14, 5, 0, 1, 3, 7, {kScanReturn}, {}},  // a cursor outside the list marks nothing
  };
  for (const Case& c : cases) {
    console_.marks.clear();
    console_.offers.clear();
    for (int key : c.keys) keyboard_.push(key);
    Scan scan;
    scan.sc_cursor = static_cast<int16_t>(c.cursor);
    scan.set(c.x, c.y, c.dx, c.dy, c.count);
    scan.kscan();
    EXPECT_EQ(console_.marks, c.marks) << "list at " << c.x << "," << c.y << ", " << c.keys.size() << " keys";
    const std::vector<platform::ChoiceList> offers = {{c.x, c.y, c.dx, c.dy, c.count}, {}};
    EXPECT_EQ(console_.offers, offers) << "list at " << c.x << "," << c.y;
  }
}

TEST_F(ScanTest, EachMarkerIsFlushedAsItIsDrawn) {
  Scan scan;
  scan.set(16, 3, 0, 1, 2);
  scan.tag();
  EXPECT_EQ(stream(), "\x1b[41m<16,3>＞<flush>\x1b[30m<16,4>  <flush>");
  clear_stream();
  scan.tagclr();
  EXPECT_EQ(stream(), "\x1b[30m<16,3>  <flush>\x1b[30m<16,4>  <flush>");
}

TEST_F(ScanTest, OneKeyAppliedWithoutTheLoop) {
  Scan scan;
  scan.set(1, 1, 0, 1, 4);
  scan.MS_table(kScanDown);
  EXPECT_EQ(scan.sc_cursor, 1);
  EXPECT_EQ(scan.sc_hstep, 1);
  EXPECT_EQ(scan.sc_vstep, 1);
  EXPECT_EQ(scan.sc_done, 0);
  scan.MS_table(kScanReturn);
  EXPECT_EQ(scan.sc_cursor, 1);
  EXPECT_EQ(scan.sc_done, 1);
  scan.MS_table(kScanEsc);
  EXPECT_EQ(scan.sc_cursor, 99);  // the loop's clamp makes it the last choice
}

TEST_F(ScanTest, ACursorOutsideTheListIsClampedBeforeItIsTaken) {
  keys({kScanReturn});
  Scan scan;
  scan.sc_cursor = 7;
  scan.set(1, 1, 0, 1, 3);
  EXPECT_EQ(scan.kscan(), 2);
  keys({kScanUp, kScanReturn});
  scan.sc_cursor = -4;
  EXPECT_EQ(scan.kscan(), 0);
}

using MenuTest = ConsoleTest;

TEST_F(MenuTest, FileRowHoldsNameAndInformationInTheirFields) {
  MenuFiles menu;
  menu.datinf(2, "DRILL001.EDS", "英単語 20");
  EXPECT_EQ(text(16, 7, 16), "DRILL001.EDS    ");
  EXPECT_EQ(colour(16, 7), 13);
  EXPECT_EQ(text(32, 7, 34), padded("英単語 20", 34));
  EXPECT_EQ(colour(32, 7), 16);
  EXPECT_EQ(colour(65, 7), 16);
  EXPECT_EQ(colour(66, 7), 7);
  // A longer information line runs on to the right edge.
  menu.datinf(3, "B.EDS", std::string(239, 'i'));
  EXPECT_EQ(text(32, 8, 49), std::string(49, 'i'));
}

TEST_F(MenuTest, MenuShowsHeadingCancelLineAndMarkersThenClears) {
  keys({kScanDown, kScanReturn});
  MenuFiles menu;
  menu.datinf(0, "A.EDS", "a 1");
  menu.datinf(1, "B.EDS", "b 2");
  EXPECT_EQ(menu.chkmenu(2), 1);
  ASSERT_EQ(keyboard_.seen.size(), 2u);
  const platform::Screen& shown = keyboard_.seen[0];
  EXPECT_EQ(shown.text(4, 16, 50), padded("チェックするデータを選びなさい", 50));
  EXPECT_EQ(shown.colour(16, 4), 12);
  EXPECT_EQ(shown.colour(65, 4), 12);
  EXPECT_EQ(shown.text(7, 16, 50), padded(" 選択を中止して終了する。", 50));
  EXPECT_EQ(shown.colour(16, 7), 11);
  EXPECT_EQ(shown.text(5, 14, 2), "＞");
  EXPECT_EQ(shown.text(6, 14, 2), "  ");
  EXPECT_EQ(shown.text(7, 14, 2), "  ");
  EXPECT_EQ(keyboard_.seen[1].text(6, 14, 2), "＞");
  // Afterwards only the panel stands.
  for (int row = 3; row <= 23; ++row) EXPECT_EQ(text(7, row, 70), std::string(70, ' ')) << "row " << row;
  EXPECT_EQ(text(5, 2, 2), "\x86\xAE");
}

TEST_F(MenuTest, EscTakesTheCancelLine) {
  keys({kScanEsc});
  EXPECT_EQ(MenuFiles().chkmenu(3), 3);
}

}  // namespace
}  // namespace eck::test
