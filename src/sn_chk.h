// SPDX-License-Identifier: MIT
// Progress counters, check screen messages, tokens, the error log and the
// line rules.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "src/sn_dat.h"
#include "src/text.h"

namespace eck {

class CheckBase {
 public:
  int16_t cb_errors = 0;
  int16_t cb_line = 0;
  // Lines after the header. Counted wide: a file with tens of thousands of
  // surplus lines must never wrap round to an agreeing count.
  int32_t cb_datalines = 0;
  int16_t cb_problem = 0;
  int16_t cb_recordlines = 1;
};

class CheckView : public CheckBase {
 public:
  void cv_header0();
  void cv_header1(std::string_view info);
  void cv_inf(int row, std::string_view msg);
  void cv_err(int row, std::string_view msg);
  void cv_infg(std::string_view msg);
  void cv_errg(std::string_view msg);
  void cv_goodend();
  int cv_isgoedit();

  Buf<5> cv_number{};
};

class CheckStr : public CheckView {
 public:
  static constexpr int kMaxTokens = 18;

  // The tokens of a text, as places in it: at most 18 of them, within its
  // first 239 bytes.
  struct Words {
    std::string_view operator[](int i) const {
      const auto k = static_cast<std::size_t>(i);
      return {text.data() + start[k], size[k]};
    }
    int16_t count = 0;
    std::string_view text;
    std::array<std::uint8_t, kMaxTokens> start;
    std::array<std::uint8_t, kMaxTokens> size;
  };

  // The same tokens one after another, for a rule that may stop early:
  // the runs of bytes other than sep, at most 18 within the first 239
  // bytes of the text.
  class WordCursor {
   public:
    explicit WordCursor(std::string_view text, char sep = ' ');
    // The next token; false when there is none left.
    bool next(std::string_view& word);

   private:
    const char* p_;
    const char* end_;
    char sep_;
    int16_t count_ = 0;
  };

  // Splits the text (its first 239 bytes) at half-width blanks into the
  // token table.
  void s_token(std::string_view text);
  // The same tokens as s_token finds, for a rule that reads them at once:
  // they are not copied into the token table, which is left as it was.
  static Words s_words(std::string_view text);
  // Splits at full stops into the token table.
  void s_token2(std::string_view text);
  int s_is_suuji(std::string_view text);
  int s_is_inrange(int value, int low, int high);

  Line s_digits{};
  Line s_work{};
  std::array<Line, kMaxTokens> s_tokens{};
  int16_t s_count = 0;
};

// Where the findings of a check go besides the log: the batch checker
// listens here. line is the data file line the finding belongs to, 0 for a
// finding about the whole file; text is the log text without a leading
// line number; a warning counts no error.
class FindingSink {
 public:
  virtual ~FindingSink() = default;
  virtual void finding(int line, std::string_view text, bool warning) = 0;
};

// The name of a data file's error log: the first run of the name's bytes
// between full stops, followed by ".log" (D.EDS gives D.log, a.b.eds a.log).
std::string log_name_of(std::string_view dataname);

class CheckLogfile : public DppFileGet, public Options, public DataCode, public CheckStr {
 public:
  static constexpr int kLogLines = 30;

  void cl_init();
  void cl_talk(std::string_view msg);
  void cl_talkg(std::string_view msg);
  void cl_talkn(int number, std::string_view msg);
  int cl_save();

  // A log line without a number that belongs to a line of the file (the
  // header rules' findings), or that is only a warning.
  void cl_talk_at(int line, std::string_view msg, bool warning = false);

  int16_t cl_count = 0;
  std::array<Line, kLogLines> cl_lines{};
  FindingSink* cl_sink = nullptr;

 private:
  // Adds the line made of number in decimal and msg; returns the line.
  std::string_view add_numbered(long number, std::string_view msg);
};

// Each rule takes a line as a view of its text: the view ends where the text
// ends, which for a line read from a data file is its first zero byte (the
// reader hands the passes the length up to it).
class Check : public CheckLogfile {
 public:
  // Header lines.
  int c_comment(std::string_view text);
  int c_secondline(std::string_view text);
  int c_aboutdata(std::string_view text);
  int c_datamax(int value);
  // Code information.
  int c_codenum(std::string_view text);
  int c_codelabel(std::string_view text);
  int c_code(std::string_view text);
  // Question, choices and explanation.
  int c_qu1(std::string_view text);
  int c_qu2(std::string_view text);
  int c_qu2Sel(std::string_view text);
  int c_sol_qu2(std::string_view choices, std::string_view answer);
  int c_sol_qu2Chk(std::string_view choices, std::string_view answer);
  int c_about(std::string_view text);
  // Answer lines.
  int c_sol(std::string_view text);
  int c_solTak(std::string_view text);
  int c_solKey(std::string_view text);
  int c_solSak(std::string_view text);

  // Nothing sets the answer kind before the first good code line; the
  // choice kind stands until then.
  int16_t c_solkind = 0;
};

}  // namespace eck
