// SPDX-License-Identifier: MIT
#include "src/sn_menu.h"

#include <algorithm>
#include <array>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace eck {
namespace {

// What follows ESC for each colour number: 0-6 and 10-17 select a colour,
// 7 is the plain reset, not the sequence with parameter 37. There are no
// colours 8 and 9.
constexpr std::array<std::string_view, 18> kColourSequences = {
    "[30m", "[31m", "[32m", "[33m", "[34m", "[35m", "[36m", "[m",   "",
    "",     "[40m", "[41m", "[42m", "[43m", "[44m", "[45m", "[46m", "[47m"};

// An empty answer covers a number outside the table as well as the gaps at 8 and 9, so tcol needs
// one test for both.
std::string_view colour_sequence(int colour) {
  if (colour < 0 || colour >= static_cast<int>(kColourSequences.size())) return {};
  return kColourSequences[static_cast<std::size_t>(colour)];
}

// The six frame pieces of the console's own character range, two columns each.
constexpr std::string_view kTopLeft = "\x86\xAE";
constexpr std::string_view kTopRight = "\x86\xB2";
constexpr std::string_view kBottomLeft = "\x86\xB6";
constexpr std::string_view kBottomRight = "\x86\xBA";
constexpr std::string_view kHorizontal = "\x86\xA2";
constexpr std::string_view kVertical = "\x86\xA4";

// Writes n blanks through out, a row's worth at a time.
void write_blanks(std::size_t n, void (*out)(std::string_view)) {
  static constexpr std::string_view kBlanks =
      "                                                                                ";
  while (n > 0) {
    const std::size_t part = std::min(n, kBlanks.size());
    out(kBlanks.substr(0, part));
    n -= part;
  }
}

// Width is a minimum, not a limit: 12 bytes in a width of 20 are followed by 8 blanks, which wipe
// what a longer text left there, while 25 bytes are written whole.
void write_padded(std::string_view text, int width) {
  platform::write_text(text);
  if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
    write_blanks(static_cast<std::size_t>(width) - text.size(), platform::write_text);
  }
}

// One edge of a frame: a corner, the horizontal pieces two columns apart, and
// the other corner straight after the last of them.
void frame_edge(int x, int y, int half, std::string_view left, std::string_view right) {
  platform::gotoxy(x, y);
  platform::write(left);
  for (int i = 1; i <= half; ++i) {
    platform::gotoxy(x + 2 * i, y);
    platform::write(kHorizontal);
  }
  platform::write(right);
}

}  // namespace

void TView::tgetw(int width) {
  tv_width = static_cast<int16_t>(width);
  tgetisw(1);
}

void TView::tgetc(int colour) { tv_colour = static_cast<int16_t>(colour); }

void TView::tgetisw(int flag) { tv_isw = static_cast<int16_t>(flag); }

// The colour is kept, so later calls without one go on using it.
void TView::tsay(int x, int y, int colour, std::string_view text) {
  tv_colour = static_cast<int16_t>(colour);
  tsay(x, y, text);
}

// Takes the text to write, as much of it as tv_text holds.
void TView::set(std::string_view text) {
  set_text(tv_text, text);
  // The length is cut to match the buffer, with one byte left for the terminating zero; text_out
  // goes by this length and does not look for the end.
  tv_length = static_cast<int16_t>(std::min(text.size(), tv_text.size() - 1));
}

void TView::tsay(int x, int y, std::string_view text) {
  set(text);
  tv_x = static_cast<int16_t>(x);
  tv_y = static_cast<int16_t>(y);
  text_out();
}

void TView::tsay(std::string_view text) {
  set(text);
  text_out();
}

// A number leaves tv_text alone but moves the position, so a tsay() after it writes the last text
// again at the number's place.
void TView::tsay(int x, int y, int n) {
  tv_x = static_cast<int16_t>(x);
  tv_y = static_cast<int16_t>(y);
  number_out(n);
}

void TView::tsay(int n) { number_out(n); }

void TView::tsay() { text_out(); }

void TView::tcol(int colour) {
  std::string_view seq = colour_sequence(colour);
  // A number outside the table writes nothing and leaves the attribute as it was.
  if (seq.empty()) return;
  platform::write("\x1b");
  platform::write(seq);
}

void TView::tframe(int x, int y, int w, int h, int colour) {
  if (platform::console_discards()) return;
  // Each horizontal piece covers two columns, so w has to be even for the corners to meet the
  // sides: x 5 and w 70 give 35 pieces, the last at column 75, and a right corner at 77, which is
  // x + w + 2.
  const int half = w / 2;
  tcol(colour);
  frame_edge(x, y, half, kTopLeft, kTopRight);
  for (int row = y + 1; row <= y + h; ++row) {
    platform::gotoxy(x, row);
    platform::write(kVertical);
    platform::gotoxy(x + w + 2, row);
    platform::write(kVertical);
  }
  // Drawn after the sides because the loop also puts side pieces on row y + h, and the corners
  // must replace them.
  frame_edge(x, y + h, half, kBottomLeft, kBottomRight);
}

void TView::tclr(int x, int y, int w, int n) {
  for (int row = y; row < y + n; ++row) {
    tnclr(x, row, w);
    platform::flush();
  }
}

void TView::tnclr(int x, int y, int w) {
  if (platform::console_discards()) return;
  tcol(0);
  platform::gotoxy(x, y);
  // A width of zero or less still clears one column.
  write_blanks(w > 0 ? static_cast<std::size_t>(w) : 1, platform::write);
}

void TView::text_out() {
  if (platform::console_discards()) return;
  tcol(tv_colour);
  platform::gotoxy(tv_x, tv_y);
  write_padded({tv_text.data(), static_cast<std::size_t>(tv_length)}, tv_width);
  platform::flush();
}

// Values beyond 16 bits wrap: 40000 is shown as -25536.
void TView::number_out(int n) {
  if (platform::console_discards()) return;
  // The number is a 16-bit value.
  const Decimal digits(static_cast<int16_t>(n));
  tcol(tv_colour);
  platform::gotoxy(tv_x, tv_y);
  write_padded(digits.text(), tv_width);
  platform::flush();
}

void bell() { platform::write("\a"); }

// Keyboard function 0 waits for a key, 1 senses a waiting key and 5 takes
// it out of the buffer.
int Key::get() {
  const int saved = platform::getcbrk();
  platform::setcbrk(0);
  const platform::KeyData data = platform::pc98key(0);
  // The caller's break setting is put back before returning, as it was changed only for the wait.
  platform::setcbrk(saved);
  return data.scan_code();
}

// Answers -1 at once when no key is waiting, which kscan takes as nothing to do; both ways out
// restore the break setting.
int NoWaitKey::get() {
  const int saved = platform::getcbrk();
  platform::setcbrk(5);
  const platform::KeyData data = platform::pc98key(1);
  if (data.empty()) {
    platform::setcbrk(saved);
    return -1;
  }
  // Sensing leaves the key in the buffer. Without this call the next get would report the same key
  // press again.
  platform::pc98key(5);
  platform::setcbrk(saved);
  return data.scan_code();
}

// Choice i lies at x + i * dx, y + i * dy. The cursor is not reset here, so a second scan with the
// same object starts from the last choice.
void Scan::set(int x, int y, int dx, int dy, int count) {
  sc_x = static_cast<int16_t>(x);
  sc_y = static_cast<int16_t>(y);
  sc_dx = static_cast<int16_t>(dx);
  sc_dy = static_cast<int16_t>(dy);
  sc_count = static_cast<int16_t>(count);
}

// Polls the keyboard, redrawing the marks on each turn, until MS_table sets sc_done. The count
// must be at least 1: with 0 the clamp would answer -1.
int Scan::kscan() {
  sc_done = 0;
  platform::offer_choices({sc_x, sc_y, sc_dx, sc_dy, sc_count});
  while (sc_done == 0) {
    tag();
    const int scan = NoWaitKey().get();
    if (scan >= 0) MS_table(scan);
    // The clamp also runs on the turn that ends the loop, so the answer is a valid index. The
    // cursor stops at the ends rather than going round: Up on choice 0 gives -1 and then 0 again.
    if (sc_cursor < 0) {
      sc_cursor = 0;
    } else if (sc_cursor > sc_count - 1) {
      sc_cursor = static_cast<int16_t>(sc_count - 1);
    }
  }
  platform::offer_choices({});
  return sc_cursor;
}

// Only moves the cursor or ends the scan; range checks are left to kscan. Both steps are 1, so
// Left acts as Up and Right as Down whichever way the list runs.
void Scan::MS_table(int scan) {
  sc_hstep = 1;
  sc_vstep = 1;
  switch (scan) {
    case platform::kScanEsc:
      // Beyond every list; the clamp in kscan makes it the last choice.
      sc_cursor = 99;
      sc_done = 1;
      break;
    case platform::kScanReturn:
      sc_done = 1;
      break;
    case platform::kScanUp:
      sc_cursor = static_cast<int16_t>(sc_cursor - sc_vstep);
      break;
    case platform::kScanLeft:
      sc_cursor = static_cast<int16_t>(sc_cursor - sc_hstep);
      break;
    case platform::kScanRight:
      sc_cursor = static_cast<int16_t>(sc_cursor + sc_hstep);
      break;
    case platform::kScanDown:
      sc_cursor = static_cast<int16_t>(sc_cursor + sc_vstep);
      break;
    default:
      break;
  }
}

void Scan::tag() {
  TView view;
  for (int i = 0; i < sc_count; ++i) {
    const auto x = static_cast<int16_t>(sc_x + i * sc_dx);
    const auto y = static_cast<int16_t>(sc_y + i * sc_dy);
    if (i == sc_cursor) {
      view.tsay(x, y, 11, "＞");
      platform::mark_choice(x, y);
    } else {
      // Two blanks cover the double-byte mark that an earlier turn may have left here.
      view.tsay(x, y, 0, "  ");
    }
  }
}

void Scan::tagclr() {
  TView view;
  for (int i = 0; i < sc_count; ++i) view.tsay(sc_x + i * sc_dx, sc_y + i * sc_dy, 0, "  ");
}

void MenuBase::rpanel() {
  TView view;
  mb_lines = static_cast<int16_t>(view.getlinmax());
  platform::clrscr();
  view.tframe(5, 2, 70, 22, 17);
}

// The information is written second, from column mb_x + mb_namew, so it overwrites the tail of a
// name longer than its column.
void MenuFiles::datinf(int i, std::string_view name, std::string_view info) {
  TView view;
  view.tgetw(mb_namew);
  view.tsay(mb_x, mb_y + i, 13, name);
  view.tgetw(mb_infow + mb_tailw);
  view.tsay(mb_x + mb_namew, mb_y + i, 16, info);
}

// Expects datinf to have filled rows 0 to n - 1. Row n is the cancel line, so an answer of n means
// cancel, as sel_dpp tests.
int MenuFiles::chkmenu(int n) {
  TView view;
  view.tgetw(mb_namew + mb_infow + mb_tailw);
  view.tsay(mb_x, mb_y - 1, 12, "チェックするデータを選びなさい");
  view.tsay(mb_x, mb_y + n, 11, " 選択を中止して終了する。");
  Scan scan;
  // The count includes the cancel line. With 3 files it is 4, so Esc sets the cursor to 99, the
  // clamp makes it 3, and that is the cancel line.
  scan.set(mb_x - 2, mb_y, 0, 1, n + 1);
  const int chosen = scan.kscan();
  // Wipes the list and leaves an empty panel.
  rpanel();
  return chosen;
}

}  // namespace eck
