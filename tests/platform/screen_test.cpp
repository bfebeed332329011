// SPDX-License-Identifier: MIT
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/services.h"

namespace platform {
namespace {

struct ColourCase {
  const char* sequence;
  int colour;
};

TEST(ScreenConsole, ColourSequencesSetTheColourOfFollowingText) {
  const ColourCase cases[] = {
      {"\x1b[30m", 0},  {"\x1b[31m", 1},  {"\x1b[32m", 2},  {"\x1b[33m", 3},
      {"\x1b[34m", 4},  {"\x1b[35m", 5},  {"\x1b[36m", 6},  {"\x1b[m", 7},
      {"\x1b[40m", 10}, {"\x1b[41m", 11}, {"\x1b[42m", 12}, {"\x1b[43m", 13},
      {"\x1b[44m", 14}, {"\x1b[45m", 15}, {"\x1b[46m", 16}, {"\x1b[47m", 17},
  };
  for (const auto& c : cases) {
    ScreenConsole con;
    con.write("\x1b[32m");  // some other colour first
    con.gotoxy(3, 4);
    con.write(c.sequence);
    con.write("ab");
    EXPECT_EQ(con.screen().colour(3, 4), c.colour) << c.sequence + 1;
    EXPECT_EQ(con.screen().colour(4, 4), c.colour) << c.sequence + 1;
    EXPECT_EQ(con.screen().text(4, 3, 2), "ab") << "the sequence takes no cell: " << c.sequence + 1;
  }
}

TEST(ScreenConsole, StartUpSettingsAreInterpreted) {
  ScreenConsole con;
  ScopedServices use({.console = &con});
  con.gotoxy(10, 10);
  con.write("old");
  platform::textmode(0);
  platform::setcursortype(0);
  platform::pc98fkeyoff();
  const Screen& s = con.screen();
  EXPECT_TRUE(s.lines25);
  EXPECT_TRUE(s.cursor_hidden);
  EXPECT_TRUE(s.fkey_line_hidden);
  EXPECT_EQ(s.text(10, 10, 3), "   ") << "ESC [2J clears the screen";
  EXPECT_EQ(s.cursor_x, 1);
  EXPECT_EQ(s.cursor_y, 1);
}

TEST(ScreenConsole, ClearKeepsTheColourAndHomesTheCursor) {
  ScreenConsole con;
  con.write("\x1b[43mxyz");
  con.clrscr();
  EXPECT_EQ(con.screen().text(1, 1, 3), "   ");
  EXPECT_EQ(con.screen().colour(1, 1), 7);
  con.write("q");
  EXPECT_EQ(con.screen().colour(1, 1), 13);
}

TEST(ScreenConsole, DoubleByteCharacterTakesTwoCells) {
  ScreenConsole con;
  con.gotoxy(10, 3);
  con.write(
      "\x95\x5c"
      "A");  // a kanji, then a letter
  const Screen& s = con.screen();
  EXPECT_EQ(s.at(10, 3).part, Cell::Part::Lead);
  EXPECT_EQ(s.at(11, 3).part, Cell::Part::Trail);
  EXPECT_EQ(s.text(3, 10, 3),
            "\x95\x5c"
            "A");
  EXPECT_EQ(s.cursor_x, 13);
}

TEST(ScreenConsole, TextPastColumn80IsClippedNeverWrapped) {
  ScreenConsole con;
  con.gotoxy(78, 3);
  con.write("ABCDE");
  con.write("\x95\x5c");
  const Screen& s = con.screen();
  EXPECT_EQ(s.text(3, 78, 3), "ABC");
  EXPECT_EQ(s.text(4), std::string(80, ' '));

  // A double-byte character that would need column 81 is left out whole.
  con.gotoxy(79, 5);
  con.write("x\x95\x5c");
  EXPECT_EQ(s.text(5, 79, 2), "x ");
  EXPECT_EQ(s.at(80, 5).part, Cell::Part::Single);

  // Writing on the bottom row never scrolls the screen.
  con.gotoxy(1, 1);
  con.write("top");
  con.gotoxy(70, 25);
  con.write(std::string(40, 'z'));
  EXPECT_EQ(s.text(1, 1, 3), "top");
  EXPECT_EQ(s.text(25, 70, 11), std::string(11, 'z'));
}

TEST(ScreenConsole, OverwritingHalfACharacterBlanksTheOtherHalf) {
  struct Case {
    int at;
    const char* over;
    const char* row;  // columns 10 to 14 afterwards
  };
  const Case cases[] = {
      {11, "x", " x\x95\x5c "},         // trail half of the first kanji
      {10, "x", "x \x95\x5c "},         // lead half
      {11, "\x82\xa0", " \x82\xa0  "},  // a kanji across two: both neighbours go
      {13, "yz",
       "\x95\x5c"
       " yz"},  // lead half of the second, and past it
  };
  for (const auto& c : cases) {
    ScreenConsole con;
    con.gotoxy(10, 2);
    con.write("\x95\x5c\x95\x5c");  // two kanji in columns 10 to 13
    con.gotoxy(c.at, 2);
    con.write(c.over);
    const Screen& s = con.screen();
    EXPECT_EQ(s.text(2, 10, 5), std::string(c.row)) << "at column " << c.at;
    for (int col = 10; col <= 14; ++col) {
      const Cell& cell = s.at(col, 2);
      if (cell.part == Cell::Part::Lead) {
        EXPECT_EQ(s.at(col + 1, 2).part, Cell::Part::Trail);
      }
      if (cell.part == Cell::Part::Trail) {
        EXPECT_EQ(s.at(col - 1, 2).part, Cell::Part::Lead);
      }
    }
  }
}

TEST(ScreenConsole, SequenceOrLeadByteCutBetweenWritesIsJoined) {
  ScreenConsole con;
  con.gotoxy(5, 5);
  con.write("\x1b");
  con.write("[4");
  con.write("1m\x95");
  con.write("\x5c");
  const Screen& s = con.screen();
  EXPECT_EQ(s.text(5, 5, 3), "\x95\x5c ");
  EXPECT_EQ(s.at(5, 5).part, Cell::Part::Lead);
  EXPECT_EQ(s.colour(5, 5), 11);

  // A lead byte whose trail never comes stands alone where it was written.
  con.gotoxy(20, 6);
  con.write("\x95");
  con.gotoxy(1, 7);
  con.write("k");
  EXPECT_EQ(s.text(6, 20, 1), "\x95");
  EXPECT_EQ(s.at(20, 6).part, Cell::Part::Single);
  EXPECT_EQ(s.text(7, 1, 1), "k");
}

TEST(ScreenConsole, BellIsCountedAndTakesNoCell) {
  ScreenConsole con;
  con.write(
      "a\x07"
      "b\x07");
  EXPECT_EQ(con.screen().bells, 2);
  EXPECT_EQ(con.screen().text(1, 1, 3), "ab ");
}

TEST(ScreenConsole, OddBytesAreKeptAsCellsAndUnknownSequencesDropped) {
  ScreenConsole con;
  // A lead byte without a valid trail, a tab and a line feed each stay in
  // one cell (the renderer shows them harmlessly); a sequence the console
  // does not know leaves nothing behind.
  con.write("\x81 \t\n\x1b[?25lX\x1b[12;5HY");
  const Screen& s = con.screen();
  EXPECT_EQ(s.text(1, 1, 6), "\x81 \t\nXY");
  EXPECT_EQ(s.at(1, 1).part, Cell::Part::Single);
  EXPECT_EQ(s.cursor_y, 1) << "nothing moves the cursor to another row";
}

TEST(ScreenConsole, OverlongSequenceIsDroppedNotHeldForever) {
  ScreenConsole con;
  con.write("\x1b[" + std::string(40, '1'));
  con.write("m");
  con.write("Z");
  // The overlong sequence was given up; its tail shows as text and what
  // follows is not swallowed.
  EXPECT_NE(con.screen().text(1).find("mZ"), std::string::npos);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(ScreenConsole, LiteralTextCommandsNothing) {
  ScreenConsole con;
  con.write("\x1b[43m");
  con.gotoxy(3, 2);
  platform::ScopedServices use({.console = &con});
  platform::write_text("\x1b[2J\x07\x95\x5c\x1b[>5l");
  const Screen& s = con.screen();
  EXPECT_EQ(s.text(2, 3, 12), "\x1b[2J\x07\x95\x5c\x1b[>5l");
  EXPECT_EQ(s.at(8, 2).part, Cell::Part::Lead);
  EXPECT_EQ(s.bells, 0);
  EXPECT_FALSE(s.cursor_hidden);
  EXPECT_EQ(s.colour(3, 2), 13) << "the colour set before still holds";
  EXPECT_EQ(s.attribute, 13);
}

}  // namespace
}  // namespace platform
