// SPDX-License-Identifier: MIT
// The text view: colour sequences, padded texts and numbers, the frame and
// the panel, as bytes in the console stream and as cells on the screen.
#include <string>

#include "src/sn_menu.h"
#include "tests/system/console_support.h"

namespace eck::test {
namespace {

using TViewTest = ConsoleTest;

TEST_F(TViewTest, ColourNumbersWriteTheirSequences) {
  struct Case {
    int colour;
    std::string_view bytes;
  };
  const Case cases[] = {{0, "\x1b[30m"},
                        {1, "\x1b[31m"},
                        {2, "\x1b[32m"},
                        {3, "\x1b[33m"},
                        {4, "\x1b[34m"},
                        {5, "\x1b[35m"},
                        {6, "\x1b[36m"},
                        {7, "\x1b[m"},
                        {10, "\x1b[40m"},
                        {11, "\x1b[41m"},
                        {12, "\x1b[42m"},
                        {13, "\x1b[43m"},
                        {14, "\x1b[44m"},
                        {15, "\x1b[45m"},
                        {16, "\x1b[46m"},
                        {17, "\x1b[47m"},
                        // No colour 8 or 9: nothing is written for them.
                        {8, ""},
                        {9, ""},
                        {37, ""}};
  for (const Case& c : cases) {
    clear_stream();
    TView().tcol(c.colour);
    EXPECT_EQ(stream(), c.bytes) << "colour " << c.colour;
  }
}

TEST_F(TViewTest, ColourIsNotFlushedButTextIs) {
  TView view;
  view.tcol(12);
  EXPECT_EQ(stream().find("<flush>"), std::string::npos);
  view.tsay(3, 4, 16, "ab");
  EXPECT_EQ(stream(), "\x1b[42m\x1b[46m<3,4>ab<flush>");
}

TEST_F(TViewTest, TextIsPaddedToTheWidthOrWrittenWhole) {
  struct Case {
    int width;
    std::string_view text;
    std::string_view written;
  };
  const Case cases[] = {
      {16, "DRILL001.EDS", "DRILL001.EDS    "},  // 12 bytes and four blanks
      {0, "DRILL001.EDS", "DRILL001.EDS"},       // no width: the text alone
      {4, "0123456789", "0123456789"},           // longer than the width: never cut
      {6, "★★", "★★  "},                         // two double-byte characters are four bytes
      {3, "", "   "},                            // an empty text blanks the field
  };
  for (const Case& c : cases) {
    clear_stream();
    TView view;
    view.tgetw(c.width);
    view.tsay(10, 7, 3, c.text);
    EXPECT_EQ(stream(), "\x1b[33m<10,7>" + std::string(c.written) + "<flush>") << "width " << c.width;
  }
}

TEST_F(TViewTest, WidthZeroLeavesWhatStandsBehindTheText) {
  TView view;
  view.tsay(1, 5, 7, "xxxxxxxxxx");
  view.tsay(1, 5, 7, "ab");
  EXPECT_EQ(text(1, 5, 10), "abxxxxxxxx");
  view.tgetw(10);
  view.tsay(1, 5, 7, "ab");
  EXPECT_EQ(text(1, 5, 10), "ab        ");
}

TEST_F(TViewTest, ViewHoldsAtMost119BytesOfALongerText) {
  const std::string line(239, 'q');
  TView view;
  view.tsay(1, 3, 7, line);
  EXPECT_EQ(stream(), "\x1b[m<1,3>" + std::string(119, 'q') + "<flush>");
  EXPECT_EQ(text_of(view.tv_text).size(), 119u);
  // The screen shows the row up to column 80, never the next row.
  EXPECT_EQ(text(1, 3, 80), std::string(80, 'q'));
  EXPECT_EQ(text(1, 4, 80), std::string(80, ' '));
}

TEST_F(TViewTest, NumbersAreSixteenBitDecimalsPaddedToTheWidth) {
  struct Case {
    int n;
    std::string_view written;
  };
  const Case cases[] = {
      {-5, "-5  "},     {12, "12  "},       {0, "0   "},       {9999, "9999"},
      {32767, "32767"}, {-32768, "-32768"}, {40000, "-25536"},  // a 16-bit value: 40000 wraps round
  };
  for (const Case& c : cases) {
    clear_stream();
    TView view;
    view.tgetw(4);
    view.tgetc(16);
    view.tsay(16, 9, c.n);
    EXPECT_EQ(stream(), "\x1b[46m<16,9>" + std::string(c.written) + "<flush>") << c.n;
  }
}

TEST_F(TViewTest, MinusFiveAtColumn16Row9) {
  TView view;
  view.tgetw(4);
  view.tgetc(15);
  view.tsay(16, 9, -5);
  EXPECT_EQ(text(16, 9, 4), "-5  ");
  EXPECT_EQ(colour(16, 9), 15);
  EXPECT_EQ(colour(19, 9), 15);
}

TEST_F(TViewTest, StoredPositionColourAndWidthServeLaterOutputs) {
  TView view;
  view.tgetw(50);
  EXPECT_EQ(view.tv_isw, 1);
  view.tsay(16, 3, 13, "first");
  view.tsay("second");        // at the stored position, in the stored colour
  view.tsay(16, 4, "third");  // keeps the colour
  view.tsay();                // the held text again
  view.tsay(7);               // a number at the stored position
  EXPECT_EQ(stream(), "\x1b[43m<16,3>" + padded("first", 50) + "<flush>" +  //
                          "\x1b[43m<16,3>" + padded("second", 50) + "<flush>" + "\x1b[43m<16,4>" +
                          padded("third", 50) + "<flush>" + "\x1b[43m<16,4>" + padded("third", 50) +
                          "<flush>" + "\x1b[43m<16,4>" + padded("7", 50) + "<flush>");
  EXPECT_EQ(text(16, 3, 50), padded("second", 50));
  EXPECT_EQ(text(16, 4, 50), padded("7", 50));
}

// The cells of a row that hold the lead byte of a double-byte character.
std::string pieces_at(const platform::Screen& s, int row) {
  std::string cols;
  for (int c = 1; c <= platform::Screen::kCols; ++c) {
    if (s.at(c, row).part == platform::Cell::Part::Lead) cols += std::to_string(c) + " ";
  }
  return cols;
}

std::string piece(const platform::Screen& s, int col, int row) { return s.text(row, col, 2); }

TEST_F(TViewTest, PanelFrameStandsOnRows2To24AtColumns5To77) {
  TView().tsay(30, 10, 7, "old text");
  clear_stream();
  MenuBase panel;
  panel.rpanel();
  EXPECT_EQ(panel.mb_lines, 25);
  EXPECT_EQ(stream().substr(0, 10), "<clr>\x1b[47m") << "the screen is cleared before the frame";

  std::string edge_cols;
  for (int c = 5; c <= 77; c += 2) edge_cols += std::to_string(c) + " ";
  EXPECT_EQ(pieces_at(screen(), 2), edge_cols);
  EXPECT_EQ(pieces_at(screen(), 24), edge_cols);
  for (int row = 3; row <= 23; ++row) EXPECT_EQ(pieces_at(screen(), row), "5 77 ") << "row " << row;
  EXPECT_EQ(pieces_at(screen(), 1), "");
  EXPECT_EQ(pieces_at(screen(), 25), "");

  EXPECT_EQ(piece(screen(), 5, 2), "\x86\xAE");
  EXPECT_EQ(piece(screen(), 7, 2), "\x86\xA2");
  EXPECT_EQ(piece(screen(), 75, 2), "\x86\xA2");
  EXPECT_EQ(piece(screen(), 77, 2), "\x86\xB2");
  EXPECT_EQ(piece(screen(), 5, 12), "\x86\xA4");
  EXPECT_EQ(piece(screen(), 77, 12), "\x86\xA4");
  EXPECT_EQ(piece(screen(), 5, 24), "\x86\xB6");
  EXPECT_EQ(piece(screen(), 41, 24), "\x86\xA2");
  EXPECT_EQ(piece(screen(), 77, 24), "\x86\xBA");
  EXPECT_EQ(colour(5, 2), 17);
  EXPECT_EQ(colour(78, 24), 17);
  // Each right corner follows the last horizontal piece with no cursor move.
  EXPECT_NE(stream().find("<75,2>\x86\xA2\x86\xB2<5,3>"), std::string::npos);
  const std::string_view bottom_end = "<75,24>\x86\xA2\x86\xBA";
  EXPECT_TRUE(stream().ends_with(bottom_end));
  // The inside is blank: the old text is gone.
  for (int row = 3; row <= 23; ++row) EXPECT_EQ(text(7, row, 70), std::string(70, ' ')) << "row " << row;
  // The frame leaves its colour set and flushes nothing.
  EXPECT_EQ(screen().attribute, 17);
  EXPECT_EQ(stream().find("<flush>"), std::string::npos);
}

TEST_F(TViewTest, SmallFramesPlaceTheirPiecesByTheirWidth) {
  struct Case {
    int w;
    std::string_view top;    // lead-byte columns of the top edge
    std::string_view sides;  // of the rows between the edges
  };
  const Case cases[] = {
      {4, "1 3 5 7 ", "1 7 "},  // corners at 1 and 7, sides at 1 and 1 + 4 + 2
      {0, "1 3 ", "1 3 "},      // no horizontal piece: the corners meet
      {5, "1 3 5 7 ", "1 8 "},  // half of 5 is 2; the right side stands at 1 + 5 + 2
  };
  for (const Case& c : cases) {
    console_.clrscr();
    TView().tframe(1, 1, c.w, 3, 3);
    EXPECT_EQ(pieces_at(screen(), 1), c.top) << "w " << c.w;
    EXPECT_EQ(pieces_at(screen(), 2), c.sides) << "w " << c.w;
    EXPECT_EQ(pieces_at(screen(), 3), c.sides) << "w " << c.w;
    EXPECT_EQ(pieces_at(screen(), 4), c.top) << "w " << c.w;
    EXPECT_EQ(pieces_at(screen(), 5), "") << "w " << c.w;
  }
}

TEST_F(TViewTest, ClearingWritesBlanksInColourZero) {
  TView view;
  view.tclr(10, 5, 3, 2);
  EXPECT_EQ(stream(), "\x1b[30m<10,5>   <flush>\x1b[30m<10,6>   <flush>");
  clear_stream();
  view.tnclr(4, 9, 0);  // width 0 writes one blank, and nothing is flushed
  EXPECT_EQ(stream(), "\x1b[30m<4,9> ");
}

}  // namespace
}  // namespace eck::test
