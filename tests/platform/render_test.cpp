// SPDX-License-Identifier: MIT
#include "platform/render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/ansi_caps.h"

namespace platform {
namespace {

// A small terminal that draws glyphs of ambiguous East Asian width one or
// two columns wide, as the user's setting says; it notes every byte that a
// real terminal would take as a control byte, and every write that would
// wrap.
class TestTerminal {
 public:
  // A default cell is a blank in the terminal's own colours. Comparison covers the colour and the
  // reversal as well as the glyph, so a wrong attribute makes two terminals differ.
  struct Cell {
    std::string glyph = " ";
    bool cont = false;  // the right half of a wide glyph
    // 0 to 7 for a colour that was set, -1 for the terminal's default.
    int fg = -1;
    bool rev = false;
    bool operator==(const Cell&) const = default;
  };

  TestTerminal(int rows, int cols, int ambiguous_width)
      : rows_(rows), cols_(cols), amb_(ambiguous_width), cells_(rows * cols) {}

  // An ESC that does not begin a "[" sequence counts as leaked, and so do line feed and carriage
  // return: a frame has to move the cursor by sequences alone.
  void feed(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b == 0x1b && i + 1 < s.size() && s[i + 1] == '[') {
        // A sequence runs up to its final byte, 0x40 to 0x7e. In ESC [ 5;10H the parameters are
        // "5;10" and the final byte is H.
        std::size_t end = i + 2;
        while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7e)) ++end;
        sequence(s.substr(i + 2, end - i - 2), s[end]);
        i = end + 1;
      } else if (b == 0x07) {
        ++bells;
        ++i;
      } else if (b < 0x20 || b == 0x7f) {
        leaked = true;
        ++i;
      } else {
        char32_t cp = 0;
        // Bytes that are not UTF-8 decode to length 0; taking at least one keeps the loop moving.
        const std::size_t n = std::max<std::size_t>(utf8_decode(s.substr(i), cp), 1);
        put(std::string(s.substr(i, n)), width(cp));
        i += n;
      }
    }
  }

  // Counts from 1 with the column first, like gotoxy, while the cursor members count from 0. On 80
  // columns, column 5 of row 2 is index 80 + 4 = 84.
  const Cell& at(int col, int row) const { return cells_[(row - 1) * cols_ + (col - 1)]; }
  // The glyph standing in a column, "" on the right half of a wide one.
  std::string glyph(int col, int row) const { return at(col, row).cont ? "" : at(col, row).glyph; }
  // The cursor, the bells and the current attributes are left out, so two ways of drawing the same
  // picture compare equal wherever they end.
  bool operator==(const TestTerminal& o) const { return cells_ == o.cells_; }

  int row = 0, col = 0;  // cursor, from 0
  int bells = 0;
  bool cursor_hidden = false;
  // Once set, this and the next flag are never cleared, so one check at the end covers every frame
  // fed so far.
  bool leaked = false;
  bool wrapped = false;

 private:
  // The ranges that are two columns wide on every terminal come first; those listed as ambiguous
  // follow the setting. Half-width katakana such as U+FF71 lie past 0xff60 and take one column.
  int width(char32_t cp) const {
    if ((cp >= 0x3000 && cp <= 0x9fff) || (cp >= 0xff01 && cp <= 0xff60) || (cp >= 0xffe0 && cp <= 0xffe6))
      return 2;
    const bool ambiguous = (cp >= 0x2500 && cp <= 0x26ff) || (cp >= 0x0391 && cp <= 0x0451) ||
                           (cp >= 0x2460 && cp <= 0x24ff) || (cp >= 0x2160 && cp <= 0x22ff);
    return ambiguous ? amb_ : 1;
  }
  Cell& cell(int c) { return cells_[row * cols_ + c]; }
  // A glyph that does not fit is dropped and noted, and the cursor stays. Filling the last column
  // is allowed: the cursor then stands past the edge, and the next glyph is the one that counts as
  // wrapping.
  void put(const std::string& g, int w) {
    if (row >= rows_ || col + w > cols_) {
      wrapped = true;
      return;
    }
    // Overwriting half of a wide glyph blanks its other half. This has to happen before the new
    // glyph is stored, while the old right-half marks still stand.
    for (int c = col; c < col + w; ++c) {
      if (cell(c).cont && c > 0) cell(c - 1) = Cell{};
      if (c + 1 < cols_ && cell(c + 1).cont) cell(c + 1) = Cell{};
    }
    cell(col) = Cell{g, false, fg_, rev_};
    if (w == 2) cell(col + 1) = Cell{"", true, fg_, rev_};
    col += w;
  }
  void sequence(std::string_view params, char final) {
    // The form without parameters is taken first because stoi throws on an empty string. Otherwise
    // the row comes before the column, both from 1: "5;10" sets row 4 and column 9.
    if (final == 'H' && params.empty()) {
      row = col = 0;
    } else if (final == 'H') {
      const auto semi = params.find(';');
      row = std::stoi(std::string(params.substr(0, semi))) - 1;
      col = std::stoi(std::string(params.substr(semi + 1))) - 1;
    } else if (final == 'J') {
      for (auto& c : cells_) c = Cell{};
    } else if (final == 'm') {
      // stoi stops at the first character that is no digit, so just the first number of a combined
      // sequence such as "7;33" would take effect here.
      const int p = params.empty() ? 0 : std::stoi(std::string(params));
      if (p == 0) fg_ = -1, rev_ = false;
      if (p == 7) rev_ = true;
      if (p >= 30 && p <= 37) fg_ = p - 30;
    } else if (params == "?25") {
      cursor_hidden = final == 'l';
    }
  }

  int rows_, cols_, amb_;
  std::vector<Cell> cells_;
  int fg_ = -1;
  bool rev_ = false;
};

TerminalFacts facts_for(int ambiguous_width, int rows = 25) {
  TerminalFacts f;
  f.rows = rows;
  f.ambiguous_wide = ambiguous_width == 2;
  return f;
}

// The panel frame as the system draws it: corners and edges of two cells
// each, the top right corner written straight after the last edge piece.
void draw_panel(ScreenConsole& con) {
  // A white background is expected to appear on the terminal as colour 7 reversed, which the frame
  // test checks.
  con.write("\x1b[47m");
  for (int row : {2, 24}) {
    con.gotoxy(5, row);
    con.write(row == 2 ? "\x86\xae" : "\x86\xb6");
    // The 35 pieces of two cells each fill columns 7 to 76, so the console's cursor stands at 77,
    // where the right corner is written without a gotoxy.
    for (int col = 7; col <= 75; col += 2) {
      con.gotoxy(col, row);
      con.write("\x86\xa2");
    }
    con.write(row == 2 ? "\x86\xb2" : "\x86\xba");
  }
  for (int row = 3; row <= 23; ++row) {
    con.gotoxy(5, row);
    con.write("\x86\xa4");
    con.gotoxy(77, row);
    con.write("\x86\xa4");
  }
}

// A new renderer is asked to draw everything, so the result depends on no earlier frame and can
// serve as the reference for partial drawing.
std::string render_whole(const Screen& s, const TerminalFacts& f, HostCursor at = {}) {
  Renderer r(f, ansi_caps());
  return r.frame(Screen{}, s, at, true);
}

TEST(Renderer, FrameIsClosedAndAlignedOnBothKindsOfTerminal) {
  ScreenConsole con;
  draw_panel(con);
  for (int amb : {1, 2}) {
    SCOPED_TRACE("ambiguous glyphs " + std::to_string(amb) + " columns wide");
    TestTerminal t(25, 80, amb);
    t.feed(render_whole(con.screen(), facts_for(amb)));
    EXPECT_FALSE(t.leaked);
    EXPECT_FALSE(t.wrapped);
    EXPECT_EQ(t.glyph(5, 2), "┌");
    EXPECT_EQ(t.glyph(77, 2), "┐");
    EXPECT_EQ(t.glyph(5, 24), "└");
    EXPECT_EQ(t.glyph(77, 24), "┘");
    // On a terminal with narrow glyphs a two-cell piece covers one column by itself, and the
    // second has to be filled with another line glyph. A blank there fails, since it is neither
    // "─" nor the empty right half of a wide glyph.
    for (int row : {2, 24}) {
      for (int col = 6; col <= 76; ++col) {
        const std::string g = t.glyph(col, row);
        EXPECT_TRUE(g == "─" || g.empty()) << "gap in row " << row << " at column " << col << ": " << g;
      }
    }
    for (int row = 3; row <= 23; ++row) {
      EXPECT_EQ(t.glyph(5, row), "│") << row;
      EXPECT_EQ(t.glyph(77, row), "│") << row;
      for (int col = 6; col <= 76; ++col) {
        const std::string g = t.glyph(col, row);
        EXPECT_TRUE(g == " " || g.empty()) << row << "/" << col;
      }
      EXPECT_EQ(t.glyph(79, row), " ");
    }
    EXPECT_TRUE(t.at(5, 2).rev);
    EXPECT_EQ(t.at(5, 2).fg, 7);
    EXPECT_TRUE(t.at(40, 24).rev);
  }
}

TEST(Renderer, AmbiguousGlyphsNeverShiftTheRow) {
  ScreenConsole con;
  // Two-byte characters take two cells and letters one, so from column 10 the letters must stand
  // at 12, 15, 18, 21 and 24.
  con.gotoxy(10, 5);
  // star, letter, Greek capital alpha, letter, kanji, letter, circled one,
  // letter, a frame piece, letter
  con.write(
      "\x81\x9a"
      "A"
      "\x83\x9f"
      "B"
      "\x95\x5c"
      "C"
      "\x87\x40"
      "D"
      "\x86\xa2"
      "E");
  struct Case {
    int terminal_width;
    bool measured_wide;
  };
  // The last two are terminals whose width was measured wrongly.
  for (const Case c : {Case{1, false}, Case{2, true}, Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE("terminal " + std::to_string(c.terminal_width) + ", measured " +
                 (c.measured_wide ? "wide" : "narrow"));
    // Where the measured width is wrong, the terminal's cursor ends up one column away from where
    // the renderer would reckon it. The letter after each ambiguous glyph still has to land in its
    // own column, so the position cannot rest on the measured width.
    TerminalFacts f = facts_for(1);
    f.ambiguous_wide = c.measured_wide;
    TestTerminal t(25, 80, c.terminal_width);
    t.feed(render_whole(con.screen(), f));
    EXPECT_EQ(t.glyph(10, 5), "★");
    EXPECT_EQ(t.glyph(12, 5), "A");
    EXPECT_EQ(t.glyph(13, 5), "Α");
    EXPECT_EQ(t.glyph(15, 5), "B");
    EXPECT_EQ(t.glyph(16, 5), "表");
    EXPECT_EQ(t.glyph(18, 5), "C");
    EXPECT_EQ(t.glyph(19, 5), "①");
    EXPECT_EQ(t.glyph(21, 5), "D");
    EXPECT_EQ(t.glyph(24, 5), "E");
    EXPECT_FALSE(t.leaked);
  }
}

// Each step changes the screen; drawing only the changes must leave the
// terminal as drawing the whole screen afresh does.
TEST(Renderer, DrawingChangesGivesTheSameTerminalAsDrawingWhole) {
  using Step = void (*)(ScreenConsole&);
  // The steps build on one another: each one overwrites cells that earlier ones left, so their
  // order matters.
  const Step steps[] = {
      [](ScreenConsole& c) { draw_panel(c); },
      [](ScreenConsole& c) {
        // The text fills columns 10 to 15, the kanji 16 and 17, and the star 18 and 19; the later
        // steps aim at these cells.
        c.gotoxy(10, 5);
        c.write("\x1b[33mHello \x95\x5c\x81\x9a");
      },
      [](ScreenConsole& c) {
        // The same letters again with another attribute: a change of colour alone must be drawn
        // too.
        c.gotoxy(10, 5);
        c.write("\x1b[41m");
        c.write("Hello");
      },
      [](ScreenConsole& c) {
        c.gotoxy(11, 5);
        c.write("\x82\xa0\x82\xa0");
      },  // kana over letters
      [](ScreenConsole& c) {
        // Column 17 is the right half of the kanji, so column 16 must stop showing it as well.
        c.gotoxy(17, 5);
        c.write("x");
      },  // half of the kanji
      [](ScreenConsole& c) {
        c.gotoxy(18, 5);
        c.write("\x1b[m\x81\x9a");
      },  // star over the other half
      [](ScreenConsole& c) {
        // The tab and the byte 0x01 must not reach the terminal as control bytes, which the leak
        // check after each step covers.
        c.gotoxy(5, 10);
        c.write(
            "\x86\xa4\t\x01"
            "ok");
      },
      [](ScreenConsole& c) {
        c.clrscr();
        c.gotoxy(3, 3);
        c.write("\xc3\xde\xb0\xc0");
      },
  };
  for (int amb : {1, 2}) {
    SCOPED_TRACE("ambiguous width " + std::to_string(amb));
    ScreenConsole con;
    Renderer r(facts_for(amb), ansi_caps());
    TestTerminal live(25, 80, amb);
    Screen shown;
    // The first frame is drawn whole, so the later ones start from a terminal known to match the
    // screen.
    live.feed(r.frame(shown, con.screen(), {}, true));
    int n = 0;
    for (Step step : steps) {
      step(con);
      live.feed(r.frame(shown, con.screen(), {}));
      // The renderer is given the earlier screen to compare with, so this copy has to follow each
      // frame fed to the live terminal.
      shown = con.screen();
      TestTerminal fresh(25, 80, amb);
      fresh.feed(render_whole(con.screen(), facts_for(amb)));
      EXPECT_TRUE(live == fresh) << "after step " << n;
      EXPECT_FALSE(live.leaked || live.wrapped) << "after step " << n;
      ++n;
    }
    EXPECT_EQ(r.frame(shown, con.screen(), {}), "") << "nothing changed, nothing written";
  }
}

TEST(Renderer, OnlyChangedCellsAreWritten) {
  ScreenConsole con;
  draw_panel(con);
  con.gotoxy(10, 5);
  con.write("\x1b[mline 12");
  Renderer r(facts_for(1), ansi_caps());
  Screen before = con.screen();
  // The output is thrown away; the call puts the renderer in the state it has after a first frame.
  r.frame(Screen{}, before, {}, true);
  con.gotoxy(15, 5);
  con.write("3");
  const std::string out = r.frame(before, con.screen(), {16, 5});
  EXPECT_EQ(out.find("line"), std::string::npos);
  EXPECT_EQ(out.find("─"), std::string::npos);
  EXPECT_NE(out.find("3"), std::string::npos);
  // Enough for moving the cursor, setting attributes and one digit, but not for redrawing the row.
  EXPECT_LT(out.size(), 30u) << out;
}

TEST(Renderer, ColoursShowAsCharacterColoursOrReversed) {
  struct Case {
    int colour;
    int fg;  // with colour
    bool rev;
  };
  // Numbers from 10 stand for backgrounds: 13 is sent as ESC [ 43m and expected as colour 3
  // reversed, while 3 is sent as ESC [ 33m and expected plain.
  const Case cases[] = {{0, 0, false},  {1, 1, false}, {3, 3, false}, {6, 6, false},
                        {7, -1, false}, {10, 0, true}, {11, 1, true}, {12, 2, true},
                        {13, 3, true},  {15, 5, true}, {16, 6, true}, {17, 7, true}};
  for (bool colour : {true, false}) {
    for (const auto& c : cases) {
      ScreenConsole con;
      con.write("\x1b[" + std::string(c.colour >= 10 ? "4" : "3") + std::to_string(c.colour % 10) + "m");
      if (c.colour == 7) con.write("\x1b[m");
      // The kana takes columns 1 and 2, so the letter in column 3 shows whether the attribute
      // lasts past a two-byte character.
      con.write("\x82\xa0z");
      TerminalFacts f = facts_for(1);
      f.colour = colour;
      const std::string out = render_whole(con.screen(), f);
      TestTerminal t(25, 80, 1);
      t.feed(out);
      SCOPED_TRACE("colour " + std::to_string(c.colour) + (colour ? "" : " without colour"));
      // Without colour the character colours vanish, but the reversal stays and still marks text
      // that has a background.
      EXPECT_EQ(t.at(1, 1).fg, colour ? c.fg : -1);
      EXPECT_EQ(t.at(1, 1).rev, c.rev);
      EXPECT_EQ(t.at(3, 1).rev, c.rev);
      if (!colour) {
        EXPECT_EQ(out.find("\x1b[3"), std::string::npos);
      }
    }
  }
}

TEST(Renderer, BytesThatCannotBeShownBecomeAHarmlessPlaceholder) {
  Screen s;
  const unsigned char odd[] = {0x1b, 0x07, 0x0a, 0x0d, 0x00, 0x08, 0x7f, 0x80, 0xa0, 0xfd, 0xff, 0x81, 0x9b};
  int col = 1;
  // The cells are set directly, not written through the console, so that control bytes reach the
  // renderer as cell contents. The 13 bytes fill columns 1 to 13, the pair takes 14 and 15, and
  // the k stands at 16.
  for (unsigned char b : odd) s.at(col++, 3) = Cell{b, 7, Cell::Part::Single};
  // A pair of Shift-JIS form that stands for no character.
  s.at(col, 3) = Cell{0x85, 7, Cell::Part::Lead};
  s.at(col + 1, 3) = Cell{0x40, 7, Cell::Part::Trail};
  s.at(col + 2, 3) = Cell{'k', 7, Cell::Part::Single};

  const std::string out = render_whole(s, facts_for(1));
  TestTerminal t(25, 80, 1);
  t.feed(out);
  EXPECT_FALSE(t.leaked) << "a control byte reached the terminal";
  EXPECT_EQ(t.bells, 0);
  for (int c = 1; c < col + 2; ++c) {
    EXPECT_EQ(t.glyph(c, 3), "?") << c;
    // The reversal tells a placeholder from a real question mark. It has to be switched off again
    // before the k.
    EXPECT_TRUE(t.at(c, 3).rev) << c;
  }
  EXPECT_EQ(t.glyph(col + 2, 3), "k");
  EXPECT_FALSE(t.at(col + 2, 3).rev);
}

TEST(Renderer, HalfWidthKatakanaTakeOneColumnEach) {
  ScreenConsole con;
  // The terminal draws ambiguous glyphs wide, yet these four bytes must take one column each,
  // leaving the X in column 5.
  con.write("\xc3\xde\xb0\xc0X");
  TestTerminal t(25, 80, 2);
  t.feed(render_whole(con.screen(), facts_for(2)));
  EXPECT_EQ(t.glyph(1, 1) + t.glyph(2, 1) + t.glyph(3, 1) + t.glyph(4, 1), "ﾃﾞｰﾀ");
  EXPECT_EQ(t.glyph(5, 1), "X");
}

TEST(Renderer, AnEightyByTwentyFourTerminalShowsRowsOneToTwentyFour) {
  ScreenConsole con;
  con.gotoxy(1, 24);
  con.write("row 24");
  con.gotoxy(1, 25);
  con.write("row 25");
  TestTerminal small(24, 80, 1);
  // The cursor is asked for in row 25, one below this terminal's last, and is expected in row 24,
  // which is 23 counted from 0.
  small.feed(render_whole(con.screen(), facts_for(1, 24), {1, 25}));
  EXPECT_FALSE(small.wrapped) << "nothing is written below the terminal's last row";
  EXPECT_EQ(small.glyph(1, 24) + small.glyph(5, 24) + small.glyph(6, 24), "r24");
  EXPECT_EQ(small.row, 23) << "the cursor stays on the terminal";

  TestTerminal full(25, 80, 1);
  full.feed(render_whole(con.screen(), facts_for(1, 25)));
  EXPECT_EQ(full.glyph(6, 25), "5");
}

TEST(Renderer, LastCellIsLeftAloneWhereWritingItWouldScroll) {
  ScreenConsole con;
  con.gotoxy(75, 25);
  // The f falls in column 80 of the last row. It must stay undrawn there, while the e beside it is
  // still shown.
  con.write("abcdef");
  TerminalFacts f = facts_for(1, 25);
  f.avoid_last_cell = true;
  TestTerminal t(25, 80, 1);
  t.feed(render_whole(con.screen(), f));
  EXPECT_EQ(t.glyph(79, 25), "e");
  EXPECT_EQ(t.glyph(80, 25), " ");
}

TEST(Renderer, BellsCursorAndItsVisibility) {
  ScreenConsole con;
  Renderer r(facts_for(1), ansi_caps());
  TestTerminal t(25, 80, 1);
  Screen shown = con.screen();
  t.feed(r.frame(Screen{}, shown, {}, true));
  // Two bells in one write must both ring, although neither changes a cell, and the sequence
  // between them hides the cursor.
  con.write("\x07\x1b[>5h\x07");
  // The cursor is given as column 14, row 5, counted from 1; the terminal's own members count from
  // 0.
  t.feed(r.frame(shown, con.screen(), {14, 5}));
  EXPECT_EQ(t.bells, 2);
  EXPECT_TRUE(t.cursor_hidden);
  EXPECT_EQ(t.row, 4);
  EXPECT_EQ(t.col, 13);
}

TEST(Renderer, LocaleCharacterSetIsUsed) {
  ScreenConsole con;
  con.write("\x95\x5c\x86\xa2\xc3");  // kanji, frame piece, half-width katakana
  TerminalFacts f = facts_for(2);
  // The output is searched as bytes because the test terminal decodes UTF-8 alone. The last search
  // makes sure that the kanji was not also sent in its UTF-8 form.
  f.charset = "EUC-JP";
  const std::string out = render_whole(con.screen(), f);
  EXPECT_NE(out.find("\xc9\xbd"), std::string::npos) << "kanji in EUC-JP";
  EXPECT_NE(out.find("\xa8\xa1"), std::string::npos) << "box drawing in EUC-JP";
  EXPECT_NE(out.find("\x8e\xc3"), std::string::npos) << "half-width katakana in EUC-JP";
  EXPECT_EQ(out.find("表"), std::string::npos);

  struct Case {
    const char* charset;
    bool japanese;
  };
  for (const auto& c : {Case{"UTF-8", true}, Case{"EUC-JP", true}, Case{"SHIFT_JIS", true},
                        Case{"ANSI_X3.4-1968", false}, Case{"ISO-8859-1", false}}) {
    TerminalFacts g;
    // The other facts keep their defaults, so the answer turns on the character set's name.
    g.charset = c.charset;
    Renderer r(g, ansi_caps());
    EXPECT_EQ(r.can_show_japanese(), c.japanese) << c.charset;
  }
}

}  // namespace
}  // namespace platform
