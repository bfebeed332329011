// SPDX-License-Identifier: MIT
#include "src/sn_chk.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/errstream.h"
#include "platform/services.h"
#include "platform/translate.h"
#include "src/sn_menu.h"

namespace eck {
namespace {

// The next run of bytes other than sep at or after pos; pos moves past the
// separator that ends it. Empty once only separators are left.
std::string_view next_piece(std::string_view text, std::size_t& pos, char sep) {
  while (pos < text.size() && text[pos] == sep) ++pos;
  const std::size_t start = pos;
  while (pos < text.size() && text[pos] != sep) ++pos;
  std::string_view piece = text.substr(start, pos - start);
  if (pos < text.size()) ++pos;
  return piece;
}

}  // namespace

// --- the check screen ------------------------------------------------------

void CheckView::cv_header0() {
  TView view;
  view.tgetw(50);
  view.tsay(16, 2, 16, " ★★  Ｔovik Ｄata Ｃhecker  ver. 2.00  ★★");
}

void CheckView::cv_header1(std::string_view info) {
  TView view;
  view.tgetw(18);
  view.tsay(16, 6, 12, "第２行 ﾃﾞｰﾀ情報");
  // A data information line longer than the view holds is cut at the view's
  // limit, far beyond the right edge of the screen.
  view.tgetw(32);
  view.tsay(34, 6, 16, info);
}

void CheckView::cv_inf(int row, std::string_view msg) {
  TView view;
  view.tgetw(50);
  view.tsay(16, row, 7, msg);
}

void CheckView::cv_err(int row, std::string_view msg) {
  TView view;
  view.tgetw(50);
  view.tsay(16, row, 15, msg);
}

namespace {

// The per-line list: the line number and a message on row 8 + cb_errors, so
// that every error found keeps a row of its own.
void per_line(int row, int line, int number_colour, int colour, std::string_view msg) {
  // Drawn for every rule on every line: nothing is built for a console that
  // would keep nothing of it.
  if (platform::console_discards()) return;
  TView view;
  view.tgetw(4);
  view.tgetc(number_colour);
  view.tsay(16, row, line);
  view.tgetw(46);
  view.tsay(20, row, colour, msg);
}

}  // namespace

void CheckView::cv_infg(std::string_view msg) { per_line(8 + cb_errors, cb_line, 16, 17, msg); }

// Rings the bell before anything is placed on the screen.
void CheckView::cv_errg(std::string_view msg) {
  bell();
  per_line(8 + cb_errors, cb_line, 15, 15, msg);
}

void CheckView::cv_goodend() {
  TView view;
  view.tgetw(50);
  view.tsay(16, 2, 15, " ★★      Ｎｏ Ｅｒｒｏｒｓ             ★★");
}

// The closing choice: 0 starts the editor, 1 ends the run (also ESC).
int CheckView::cv_isgoedit() {
  TView view;
  view.tgetw(50);
  view.tsay(16, 2, 13, " ★★    データを修正して下さい          ★★");
  view.tsay(16, 3, 3, "  エディターを起動 ");
  view.tsay(16, 4, 3, "  システム の 終了 ");
  Scan scan;
  scan.set(16, 3, 0, 1, 2);
  return scan.kscan();
}

// --- tokens, digits and ranges ------------------------------------------------

namespace {

// The first byte sep at or after p, or end. Tokens are short, too short for
// memchr to pay: eight bytes are looked at at once, as one word in which
// the bytes equal to sep are made zero and each zero byte, exactly, gets
// its top bit.
const char* find_byte(const char* p, const char* end, char sep) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t spread = 0x0101010101010101ull * static_cast<unsigned char>(sep);
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    const std::uint64_t x = word ^ spread;
    const std::uint64_t tops = ~(((x & kLow7) + kLow7) | x) & ~kLow7;
    if (tops != 0) {
      const int bit =
          std::endian::native == std::endian::little ? std::countr_zero(tops) : std::countl_zero(tops);
      return p + bit / 8;
    }
  }
  while (p < end && *p != sep) ++p;
  return p;
}

// The tokens of text as places in it. A line of 239 bytes can hold far more
// tokens than the table: the first 18 are kept and the count stays at 18.
CheckStr::Words find_words(std::string_view text, char sep) {
  CheckStr::Words words;
  words.text = text.substr(0, kLineSize - 1);
  CheckStr::WordCursor cursor(words.text, sep);
  for (std::string_view word; cursor.next(word);) {
    const auto k = static_cast<std::size_t>(words.count++);
    words.start[k] = static_cast<std::uint8_t>(word.data() - words.text.data());
    words.size[k] = static_cast<std::uint8_t>(word.size());
  }
  return words;
}

// Copies the text into the work buffer and stores its tokens in the table.
void split(std::string_view text, char sep, Line& work, std::array<Line, CheckStr::kMaxTokens>& tokens,
           int16_t& count) {
  set_text(work, text);
  const CheckStr::Words words = find_words(text, sep);
  for (int16_t i = 0; i < words.count; ++i) {
    set_text(tokens[static_cast<std::size_t>(i)], words[i]);
  }
  count = words.count;
}

}  // namespace

// Only the half-width blank separates: a tab or a full-width blank belongs
// to its token.
void CheckStr::s_token(std::string_view text) { split(text, ' ', s_work, s_tokens, s_count); }

CheckStr::Words CheckStr::s_words(std::string_view text) { return find_words(text, ' '); }

CheckStr::WordCursor::WordCursor(std::string_view text, char sep)
    : p_(text.data()), end_(text.data() + std::min(text.size(), kLineSize - 1)), sep_(sep) {}

bool CheckStr::WordCursor::next(std::string_view& word) {
  if (count_ == kMaxTokens) return false;
  while (p_ < end_ && *p_ == sep_) ++p_;
  if (p_ == end_) return false;
  const char* const stop = find_byte(p_, end_, sep_);
  word = {p_, static_cast<std::size_t>(stop - p_)};
  p_ = stop;
  ++count_;
  return true;
}

// Splits at full stops, as the log name is taken from the data file name.
void CheckStr::s_token2(std::string_view text) { split(text, '.', s_work, s_tokens, s_count); }

// 0 when every byte is an ASCII digit (the empty text too), 1 otherwise.
int CheckStr::s_is_suuji(std::string_view text) {
  set_text(s_digits, text);
  for (char c : text.substr(0, s_digits.size() - 1)) {
    if (c < '0' || c > '9') return 1;
  }
  return 0;
}

// 0 when low <= value <= high, compared as signed 16-bit numbers.
int CheckStr::s_is_inrange(int value, int low, int high) {
  const auto v = static_cast<int16_t>(value);
  return (v < static_cast<int16_t>(low) || v > static_cast<int16_t>(high)) ? 1 : 0;
}

// --- the error log -------------------------------------------------------------

void CheckLogfile::cl_init() {
  for (Line& line : cl_lines) set_text(line, " ");
}

namespace {

// The slot a new log line goes into: the first 29 lines stay, and from the
// 31st line on each new one takes the place of the 30th.
std::size_t next_log_slot(int16_t& count) {
  if (count > CheckLogfile::kLogLines - 1) count = CheckLogfile::kLogLines - 1;
  if (count < 0) count = 0;
  return static_cast<std::size_t>(count++);
}

}  // namespace

void CheckLogfile::cl_talk(std::string_view msg) { cl_talk_at(0, msg); }

void CheckLogfile::cl_talk_at(int line, std::string_view msg, bool warning) {
  msg = text_of(msg);
  set_text(cl_lines[next_log_slot(cl_count)], msg);
  if (cl_sink) cl_sink->finding(line, msg, warning);
}

// A numbered line starts with the number, whole, however many characters it
// takes; cv_number keeps as much of it as its five bytes hold.
std::string_view CheckLogfile::add_numbered(long number, std::string_view msg) {
  const Decimal digits(number);
  set_text(cv_number, digits.text());
  Line& line = cl_lines[next_log_slot(cl_count)];
  set_text(line, digits.text());
  add_text(line, text_of(msg));
  return text_of(line);
}

void CheckLogfile::cl_talkg(std::string_view msg) {
  add_numbered(cb_line, msg);
  if (cl_sink) cl_sink->finding(cb_line, text_of(msg), false);
}

void CheckLogfile::cl_talkn(int number, std::string_view msg) {
  const std::string_view line = add_numbered(number, msg);
  if (cl_sink) cl_sink->finding(0, line, false);
}

std::string log_name_of(std::string_view dataname) {
  std::size_t pos = 0;
  std::string name(next_piece(dataname, pos, '.'));
  return name + ".log";
}

// Writes the held lines, each with CR LF, to the data file's name part
// followed by ".log". 1 when the file cannot be written, 2 when the log's
// name leads to the data file itself (a data file named NAME.log, or a link
// between the two names), which is never written over. The old log stays
// as it was until the new one is whole.
int CheckLogfile::cl_save() {
  // The split leaves the token table holding the pieces of the data file
  // name, as after every saved cycle. The name part itself is taken from the
  // whole name, so that a name longer than a token buffer still gives its
  // own log name.
  s_token2(text_of(f_dataname));
  const std::string_view dataname = text_of(f_dataname);
  set_text(f_logname, log_name_of(dataname));

  platform::FileSystem* files = platform::services().files;
  if (files && files->same_file(text_of(f_logname), dataname)) {
    platform::error_write("Cannot open ErrorRecord.\n");
    platform::error_write(platform::local_text(_("no log written: its name is the data file's own")) + std::string("\n"));
    return 2;
  }
  std::unique_ptr<platform::OutputFile> out = files ? files->create(text_of(f_logname)) : nullptr;
  if (!out) {
    platform::error_write("Cannot open ErrorRecord.\n");
    return 1;
  }
  bool written = true;
  for (int i = 0; i < cl_count && i < kLogLines; ++i) {
    written = out->write(text_of(cl_lines[static_cast<std::size_t>(i)])) && written;
    written = out->write("\r\n") && written;
  }
  written = out->close() && written;
  // A log that did not reach the disk whole is not reported as written; the
  // host's reason (a full disk, a file-size limit) follows the message.
  if (!written) {
    platform::error_write("Cannot open ErrorRecord.\n");
    if (const std::string why = out->reason(); !why.empty()) platform::error_write(why + "\n");
    return 1;
  }
  return 0;
}

}  // namespace eck
