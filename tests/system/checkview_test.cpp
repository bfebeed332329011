// SPDX-License-Identifier: MIT
// The check screen's texts: fixed rows, the per-line list and the closing
// choice between the editor and the end.
#include <string>
#include <vector>

#include "src/sn_chk.h"
#include "src/sn_menu.h"
#include "tests/system/console_support.h"

namespace eck::test {
namespace {

using platform::kScanDown;
using platform::kScanEsc;
using platform::kScanReturn;
using platform::kScanUp;

using CheckViewTest = ConsoleTest;

// The row is two fields side by side: the number fills columns 16 to 19 in colour 16 and the
// message columns 20 to 65 in colour 17. Column 66 still has colour 7, so the message field ends
// exactly at 65.
TEST_F(CheckViewTest, PerLineMessageStandsBesideTheLineNumber) {
  CheckView view;
  view.cb_line = 3;
  view.cv_infg(" 行 チェック中");
  // Widths count bytes, two to a full-width character: four for the padded number and 14 for the
  // message make 18, and blanks fill the rest of the 50.
  EXPECT_EQ(text(16, 8, 50), "3    行 チェック中" + std::string(50 - 18, ' '));
  EXPECT_EQ(colour(16, 8), 16);
  EXPECT_EQ(colour(19, 8), 16);
  EXPECT_EQ(colour(20, 8), 17);
  EXPECT_EQ(colour(65, 8), 17);
  EXPECT_EQ(colour(66, 8), 7);
  EXPECT_EQ(bells(), 0);
}

// The row is 8 plus cb_errors, so a count of 10 must land on row 18.
TEST_F(CheckViewTest, ListRowFollowsTheErrorCountWithoutACap) {
  CheckView view;
  view.cb_line = 1234;
  for (int errors : {0, 1, 9, 10}) {
    view.cb_errors = static_cast<int16_t>(errors);
    view.cv_infg("m");
    EXPECT_EQ(text(16, 8 + errors, 5), "1234m") << errors;
  }
  // Rows 17 and 18 both hold the text at the end, which shows that counts 9 and 10 did not share a
  // row.
  EXPECT_EQ(text(16, 17, 5), "1234m");
  EXPECT_EQ(text(16, 18, 5), "1234m");
}

TEST_F(CheckViewTest, ErrorRingsBeforeItIsPlacedEveryTime) {
  CheckView view;
  view.cb_line = 12;
  view.cv_errg("first");
  EXPECT_EQ(stream().substr(0, 1), "\x07");
  // The bell is byte 0 and the colour sequence takes the next five, so the first '<', which marks
  // a placement in the recorded stream, must be at index 6.
  EXPECT_EQ(stream().find('<'), 1 + std::string("\x1b[45m").size()) << "nothing placed before the bell";
  // cb_errors is not changed between the calls, so this message replaces "first" on row 8; cv_errg
  // does not move the list on by itself.
  view.cv_errg(" 行 解答行データ不正です。");
  EXPECT_EQ(bells(), 2);
  EXPECT_EQ(text(16, 8, 50), "12  " + padded(" 行 解答行データ不正です。", 46));
  EXPECT_EQ(colour(16, 8), 15);
  EXPECT_EQ(colour(20, 8), 15);
  EXPECT_EQ(colour(65, 8), 15);
}

// An empty text must still blank columns 16 to 65, leaving 15 cells of 'x' on either side. Unlike
// cv_errg, cv_err rings no bell.
TEST_F(CheckViewTest, FixedRowsBlankTheirWholeField) {
  TView().tsay(1, 9, 7, std::string(80, 'x'));
  CheckView view;
  view.cv_inf(9, "");
  EXPECT_EQ(text(1, 9, 80), std::string(15, 'x') + std::string(50, ' ') + std::string(15, 'x'));
  view.cv_err(7, "コメント行が長すぎます。");
  EXPECT_EQ(text(16, 7, 50), padded("コメント行が長すぎます。", 50));
  EXPECT_EQ(colour(16, 7), 15);
  view.cv_inf(11, "問題数上限　チェック  ＯＫ");
  EXPECT_EQ(colour(16, 11), 7);
  EXPECT_EQ(bells(), 0);
}

// Each field starts at its column, is blanked to its width in its colour
// and leaves the cells on either side as they stood.
TEST_F(CheckViewTest, EachFieldCoversItsColumnsInItsColour) {
  struct Field {
    int col, width, colour;
    std::string_view text;
  };
  struct Case {
    std::string_view name;
    // A plain function pointer, so the lambdas in the table can't capture; each sets what it needs
    // on the view it is handed.
    void (*show)(CheckView&);
    int row;
    std::vector<Field> fields;  // from left to right, side by side
  };
  constexpr std::string_view kBanner = " ★★  Ｔovik Ｄata Ｃhecker  ver. 2.00  ★★";
  constexpr std::string_view kGood = " ★★      Ｎｏ Ｅｒｒｏｒｓ             ★★";
  const Case cases[] = {
      {"header0", [](CheckView& v) { v.cv_header0(); }, 2, {{16, 50, 16, kBanner}}},
      {"goodend", [](CheckView& v) { v.cv_goodend(); }, 2, {{16, 50, 15, kGood}}},
      {"header1",
       [](CheckView& v) { v.cv_header1("英単語 20"); },
       6,
       {{16, 18, 12, "第２行 ﾃﾞｰﾀ情報"}, {34, 32, 16, "英単語 20"}}},
      {"inf", [](CheckView& v) { v.cv_inf(11, "ok"); }, 11, {{16, 50, 7, "ok"}}},
      {"err", [](CheckView& v) { v.cv_err(7, "bad"); }, 7, {{16, 50, 15, "bad"}}},
      {"infg",
       [](CheckView& v) {
         // The count sets the expected row: 8 + 2 = 10 here, and 8 + 3 = 11 in the next case.
         v.cb_errors = 2;
         v.cb_line = 41;
         v.cv_infg(" 行 チェック中");
       },
       10,
       {{16, 4, 16, "41"}, {20, 46, 17, " 行 チェック中"}}},
      {"errg",
       [](CheckView& v) {
         v.cb_errors = 3;
         v.cb_line = -7;
         v.cv_errg(" 行 説明行が不正です。");
       },
       11,
       {{16, 4, 15, "-7"}, {20, 46, 15, " 行 説明行が不正です。"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    console_.clrscr();
    // The background is drawn in colour 1, which no field in the table uses, so an untouched cell
    // can be told from a painted one by colour as well as by text.
    TView().tsay(1, c.row, 1, std::string(80, 'x'));
    CheckView view;
    c.show(view);
    const Field& first = c.fields.front();
    const Field& last = c.fields.back();
    EXPECT_EQ(text(1, c.row, first.col - 1), std::string(static_cast<std::size_t>(first.col - 1), 'x'));
    EXPECT_EQ(colour(first.col - 1, c.row), 1);
    for (const Field& f : c.fields) {
      EXPECT_EQ(text(f.col, c.row, f.width), padded(f.text, static_cast<std::size_t>(f.width))) << f.col;
      EXPECT_EQ(colour(f.col, c.row), f.colour) << f.col;
      EXPECT_EQ(colour(f.col + f.width - 1, c.row), f.colour) << f.col;
    }
    // Every case ends at column 65, so this is 66, and 81 - 66 = 15 cells remain up to column 80.
    const int after = last.col + last.width;
    EXPECT_EQ(text(after, c.row, 81 - after), std::string(static_cast<std::size_t>(81 - after), 'x'));
    EXPECT_EQ(colour(after, c.row), 1);
  }
}

TEST_F(CheckViewTest, BannerAndNoErrorsLineOnRow2) {
  CheckView view;
  view.cv_header0();
  EXPECT_EQ(text(16, 2, 50), padded(" ★★  Ｔovik Ｄata Ｃhecker  ver. 2.00  ★★", 50));
  EXPECT_EQ(colour(16, 2), 16);
  // Written over the banner on the same row, so it must cover the full 50 columns to leave nothing
  // of it behind.
  view.cv_goodend();
  EXPECT_EQ(text(16, 2, 50), padded(" ★★      Ｎｏ Ｅｒｒｏｒｓ             ★★", 50));
  EXPECT_EQ(colour(16, 2), 15);
  EXPECT_EQ(colour(65, 2), 15);
}

TEST_F(CheckViewTest, DataInformationRowWithItsLabel) {
  CheckView view;
  view.cv_header1("");
  EXPECT_EQ(text(16, 6, 18), padded("第２行 ﾃﾞｰﾀ情報", 18));
  // Pins the encoding of the literals: half-width kana must be one byte each, or the byte counts
  // used as column widths here would no longer match the screen.
  EXPECT_EQ(std::string_view("ﾃﾞｰﾀ"), "\xC3\xDE\xB0\xC0");
  EXPECT_EQ(colour(16, 6), 12);
  EXPECT_EQ(colour(33, 6), 12);
  EXPECT_EQ(text(34, 6, 32), std::string(32, ' '));
  EXPECT_EQ(colour(34, 6), 16);
  EXPECT_EQ(colour(65, 6), 16);

  // A line of 239 bytes runs to the edge of the row and no further.
  const std::string info = "英単語 " + std::string(232, 'w');
  // The 32 columns are a minimum width and do not cut longer text. From column 34 the row has room
  // for 80 - 34 + 1 = 47 bytes, and row 7 must stay blank because nothing wraps.
  view.cv_header1(info);
  EXPECT_EQ(text(34, 6, 47), info.substr(0, 47));
  EXPECT_EQ(text(1, 7, 80), std::string(80, ' '));
}

TEST_F(CheckViewTest, ClosingChoiceStartsOnTheEditor) {
  struct Case {
    std::vector<int> keys;
    int answer;
  };
  const Case cases[] = {
      {{kScanReturn}, 0},
      {{kScanEsc}, 1},  // ESC takes the last choice: the end
      {{kScanDown, kScanReturn}, 1},
      {{kScanDown, kScanUp, kScanReturn}, 0},
  };
  for (const Case& c : cases) {
    for (int key : c.keys) keyboard_.push(key);
    // Cleared for each case, so that after the loop seen[0] is the screen at the first key of the
    // last case, before Down moved the mark.
    keyboard_.seen.clear();
    EXPECT_EQ(CheckView().cv_isgoedit(), c.answer) << c.keys.size() << " keys";
  }
  // As the first key waited: the title and both choices, the mark over the
  // two leading blanks of the first.
  const platform::Screen& shown = keyboard_.seen[0];
  // Screen::text takes the row first, while Screen::colour and the fixture's own text and colour
  // take the column first.
  EXPECT_EQ(shown.text(2, 16, 50), padded(" ★★    データを修正して下さい          ★★", 50));
  EXPECT_EQ(shown.colour(16, 2), 13);
  EXPECT_EQ(shown.text(3, 16, 50), padded("＞エディターを起動 ", 50));
  EXPECT_EQ(shown.colour(16, 3), 11);
  // The mark is one full-width character over columns 16 and 17 in colour 11; the choice's own
  // text starts at column 18 in colour 3.
  EXPECT_EQ(shown.colour(18, 3), 3);
  EXPECT_EQ(shown.text(4, 16, 50), padded("  システム の 終了 ", 50));
  EXPECT_EQ(shown.colour(16, 4), 0);
  EXPECT_EQ(shown.colour(18, 4), 3);
}

// The three rows are written over what stood there, such as an editor
// failure message over the first choice, each across its whole field.
TEST_F(CheckViewTest, ClosingChoiceRowsCoverTheirWholeFields) {
  // Rows 2 to 4 are filled beforehand, so a row written short of column 65 would leave an 'x'
  // showing.
  for (int row = 2; row <= 4; ++row) TView().tsay(1, row, 1, std::string(80, 'x'));
  keys({kScanReturn});
  EXPECT_EQ(CheckView().cv_isgoedit(), 0);
  const struct {
    int row, colour;
  } rows[] = {{2, 13}, {3, 3}, {4, 3}};
  for (const auto& r : rows) {
    EXPECT_EQ(text(1, r.row, 15), std::string(15, 'x')) << r.row;
    EXPECT_EQ(colour(65, r.row), r.colour) << r.row;
    EXPECT_EQ(text(66, r.row, 15), std::string(15, 'x')) << r.row;
  }
  // Reading starts at column 18, past the two cells of the mark, so the check does not depend on
  // which choice is marked; 48 columns reach to 65.
  EXPECT_EQ(text(18, 3, 48), padded("エディターを起動 ", 48));
  EXPECT_EQ(text(18, 4, 48), padded("システム の 終了 ", 48));
}

}  // namespace
}  // namespace eck::test
