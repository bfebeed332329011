// SPDX-License-Identifier: MIT
// The line rules: each judges one line (or one number), shows its verdict on
// the check screen, logs one line per finding and answers 0 for good, 1 for
// bad. The passes count the errors and move the line number.
#include <cstdint>

#include "platform/sjis.h"
#include "src/sn_chk.h"
#include "src/sn_menu.h"

namespace eck {
namespace {

constexpr std::string_view kChecking = " 行 チェック中";

// The value of a token of digits. Values above the largest 16-bit number
// stay at 32767, beyond every range a rule allows, so that a long run of
// digits can never wrap round into a good value.
int token_number(std::string_view digits) {
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT16_MAX) return INT16_MAX;
  }
  return value;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The first byte of the last token of a line, 0 when the line has none.
char last_token_start(std::string_view line) {
  std::size_t end = line.find_last_not_of(' ');
  if (end == std::string_view::npos) return 0;
  std::size_t start = line.find_last_of(' ', end);
  return line[start == std::string_view::npos ? 0 : start + 1];
}

// Logs msg beside the current line number when the finding holds; 1 when it did.
int note(Check& check, bool holds, std::string_view msg) {
  if (holds) check.cl_talkg(msg);
  return holds ? 1 : 0;
}

}  // namespace

// --- header lines ---------------------------------------------------------------

// Line 1 is free text of at most 68 bytes.
int Check::c_comment(std::string_view text) {
  bell();
  if (s_is_inrange(static_cast<int>(text.size()), 0, 68) == 0) {
    cv_inf(7, "第１行　コメント　チェック　ＯＫ");
    return 0;
  }
  cv_err(7, "コメント行が長すぎます。");
  cl_talk_at(1, "コメント行が長すぎます。max 68 ");
  return 1;
}

// Line 2 holds exactly two tokens: the title and the number of problems.
int Check::c_secondline(std::string_view text) {
  bell();
  if (s_words(text).count == 2) {
    cv_inf(8, "第２行　トークン  チェック  ＯＫ");
    return 0;
  }
  cv_err(8, "第２行　が不正です。");
  cl_talk_at(2, "第２行　が不正です。");
  return 1;
}

// The title takes at most 20 bytes.
int Check::c_aboutdata(std::string_view text) {
  bell();
  if (s_is_inrange(static_cast<int>(text.size()), 0, 20) == 0) {
    cv_inf(9, "データの表題　チェック  ＯＫ");
    return 0;
  }
  cv_err(9, "データの表題が長すぎます。 max 20");
  cl_talk_at(2, "データの表題が長すぎます。 max 20");
  return 1;
}

// A data file declares 0 to 600 problems.
int Check::c_datamax(int value) {
  bell();
  if (s_is_inrange(value, 0, 600) == 0) {
    cv_inf(11, "問題数上限　チェック  ＯＫ");
    return 0;
  }
  cv_err(11, "問題数が範囲外です。  max 600");
  cl_talk_at(2, "問題数が範囲外です。  max 600");
  return 1;
}

// --- code information -----------------------------------------------------------

// The unit count line holds one number from 1 to 12. A line without any
// token is judged as an empty number: its digits pass, its value 0 is out
// of range, and the unit count stays as it was.
int Check::c_codenum(std::string_view text) {
  bell();
  cv_infg(kChecking);
  const Words words = s_words(text);
  int bad = 0;
  bad |= note(*this, words.count > 1, " 行　２つ以上の語がある");
  const std::string_view first = words.count > 0 ? words[0] : std::string_view("");
  if (s_is_suuji(first) != 0) {
    bad = 1;
    cl_talkg(" 行　単元数に数字以外が使われている");
  }
  if (bad == 0) {
    const int units = token_number(first);
    if (s_is_inrange(units, 1, 12) != 0) {
      cl_talkg(" 行　単元数の指定が範囲外です  1～12");
      bad = 1;
    } else {
      dc_units = static_cast<int16_t>(units);
    }
  }
  if (bad) cv_errg("行 コード数指定が不正です。");
  return bad;
}

// A unit name line holds one name without half-width spaces, at most 20
// bytes for the whole line.
int Check::c_codelabel(std::string_view text) {
  bell();
  cv_infg(kChecking);
  int bad = 0;
  if (s_words(text).count != 1) {
    cl_talkg(" 行　単元名に半角スペースが使われている");
    bad = 1;
  } else if (text.size() > 20) {
    cl_talkg(" 行　単元名が長すぎる  max 半角20");
    bad = 1;
  }
  if (bad) cv_errg(" 行 単元名が不正です。");
  return bad;
}

// A code line holds the unit number (below the unit count) and the answer
// kind (0 to 2); a good one sets the answer kind of its record.
int Check::c_code(std::string_view text) {
  cv_infg(kChecking);
  const Words words = s_words(text);
  int bad = 0;
  if (words.count != 2) {
    cl_talkg(" 行　コード行　数が不正、あるいは空行");
    bad = 1;
  } else {
    const int unit_digits = s_is_suuji(words[0]);
    const int kind_digits = s_is_suuji(words[1]);
    if (unit_digits != 0 || kind_digits != 0) {
      cl_talkg(" 行　コード行 数字以外が使われている");
      bad = 1;
    } else {
      const int unit = token_number(words[0]);
      const int kind = token_number(words[1]);
      const int unit_out = s_is_inrange(unit, 0, dc_units - 1);
      const int kind_out = s_is_inrange(kind, 0, 2);
      if (unit_out != 0 || kind_out != 0) {
        cl_talkg(" 行　コード行 数字が設定範囲外");
        bad = 1;
      } else {
        c_solkind = static_cast<int16_t>(kind);
      }
    }
  }
  if (bad) cv_errg(" 行 コード行 不正です。");
  return bad;
}

// --- question, choices and explanation ---------------------------------------

// The question line holds 1 to 68 bytes.
int Check::c_qu1(std::string_view text) {
  cv_infg(kChecking);
  int bad = 0;
  bad |= note(*this, text.size() > 68, " 行　設問行の文字数が不正 Max 68");
  bad |= note(*this, text.empty(), " 行　設問行が空行です");
  if (bad) cv_errg(" 行 設問行データ不正です。");
  return bad;
}

// The choices line holds the choices for the choice kind and nothing at all
// for the other kinds.
int Check::c_qu2(std::string_view text) {
  int bad = 0;
  if (c_solkind == 0) {
    bad = c_qu2Sel(text);
  } else if (!text.empty()) {
    cl_talkg(" 行　選択し行の不要文字があります");
    bad = 1;
  }
  if (bad == 1) cv_errg("行 選択しデータ不正です。");
  return bad;
}

// The choices: 1 to 90 bytes, at most 14 of them, each at most 20 bytes.
int Check::c_qu2Sel(std::string_view text) {
  cv_infg(kChecking);
  int bad = 0;
  bad |= note(*this, text.size() > 90, " 行　選択し行の文字数が不正 max 90");
  bad |= note(*this, text.empty(), " 行　選択し行が空行です");
  const Words words = s_words(text);
  bad |= note(*this, words.count > 14, " 行　選択しの数が多すぎる      max 14");
  for (int i = 0; i < words.count; ++i) {
    if (words[i].size() > 20) {
      cl_talkg(" 行　文字数が多すぎる選択しがある  max 20");
      bad = 1;
      break;
    }
  }
  if (bad) cv_errg("行 選択しデータ不正です。");
  return bad;
}

// Only the choice kind names its answer among the choices.
int Check::c_sol_qu2(std::string_view choices, std::string_view answer) {
  if (c_solkind != 0) return 0;
  return c_sol_qu2Chk(choices, answer);
}

// The answer word, the first question word of the answer line without its
// @, must be one of the choices, byte for byte.
int Check::c_sol_qu2Chk(std::string_view choices, std::string_view answer) {
  cv_infg(kChecking);
  // The answer word stays a view into the answer line while the choices
  // are looked through; both searches end at the first token they want.
  std::string_view wanted;
  WordCursor answer_words(answer);
  for (std::string_view token; answer_words.next(token);) {
    if (token.front() == '@') {
      wanted = token.substr(1);
      break;
    }
  }
  bool found = false;
  WordCursor choice_words(choices);
  for (std::string_view choice; !wanted.empty() && !found && choice_words.next(choice);) {
    found = choice == wanted;
  }
  if (found) return 0;
  cl_talkg(" 行　選択しに正解がありません");
  cv_errg(" 行 選択しデータ不正です。");
  return 1;
}

// The explanation line holds 0 to 68 bytes.
int Check::c_about(std::string_view text) {
  cv_infg(kChecking);
  if (text.size() <= 68) return 0;
  cl_talkg(" 行　説明行の文字数が多い max  68");
  cv_errg(" 行 説明行が不正です。");
  return 1;
}

// --- answer lines -----------------------------------------------------------------

int Check::c_sol(std::string_view text) {
  switch (c_solkind) {
    case 0:
      return c_solTak(text);
    case 1:
      return c_solKey(text);
    case 2:
      return c_solSak(text);
    default:
      return 0;
  }
}

// Choice kind: 1 to 12 question words, none of them @ alone.
int Check::c_solTak(std::string_view text) {
  cv_infg(kChecking);
  int bad = 0;
  bad |= note(*this, text.size() > 68, " 行　解答行の文字数が不正  max 68");
  bad |= note(*this, text.empty(), " 行　解答行が空行です");
  const Words tokens = s_words(text);
  int words = 0;
  bool bare = false;
  for (int i = 0; i < tokens.count; ++i) {
    const std::string_view token = tokens[i];
    if (token.front() != '@') continue;
    ++words;
    if (token.size() == 1) bare = true;
  }
  bad |= note(*this, bare, " 行  @の後に語がありません");
  bad |= note(*this, words > 12, " 行　解答行設問数が不正  Max  12");
  bad |= note(*this, words == 0, " 行　解答行に設問がありません");
  if (bad) cv_errg(" 行 解答行データ不正です。");
  return bad;
}

// Key-in kind: 1 to 12 question words, each @ and then letters, full stops
// and apostrophes; no other token holds an @. The text is walked character
// by character, so the second byte of a double-byte character (the
// full-width space is 0x81 0x40) is never taken for an @.
int Check::c_solKey(std::string_view text) {
  cv_infg(kChecking);
  int bad = 0;
  bad |= note(*this, text.size() > 68, " 行　解答行が長すぎます。 Max 68");
  bad |= note(*this, text.empty(), " 行　解答行 空行です");
  const Words tokens = s_words(text);
  int words = 0;
  bool fault = false;
  for (int i = 0; i < tokens.count; ++i) {
    const std::string_view token = tokens[i];
    const bool question = token.front() == '@';
    if (question) {
      ++words;
      if (token.size() == 1) fault = true;
    }
    for (std::size_t at = question ? 1 : 0; at < token.size(); ++at) {
      const char c = token[at];
      if (platform::is_sjis_lead(static_cast<unsigned char>(c))) {
        // A lead byte and the byte after it are one double-byte character,
        // which is no letter; its second byte, which may look like @ or a
        // letter, is skipped.
        if (question) fault = true;
        ++at;
      } else if (c == '@') {
        fault = true;
      } else if (question && !is_letter(c) && c != '.' && c != '\'') {
        fault = true;
      }
    }
  }
  bad |= note(*this, fault, " 行 解答行 @ の含まれる語が不正です");
  bad |= note(*this, words > 12, " 行 解答行 設問数不正  Max 12 ");
  bad |= note(*this, words == 0, " 行　解答行の設問がありません");
  if (fault) cl_talkg(" 行　設問部分が不正。半角英字と（. ' ）以外が使われている");
  if (bad) cv_errg(" 行 解答行 データ不正です。");
  return bad;
}

// Sentence kind: at most 14 tokens, the last beginning with an end mark.
// The word count is tested before the length.
int Check::c_solSak(std::string_view text) {
  cv_infg(kChecking);
  int bad = 0;
  bad |= note(*this, s_words(text).count > 14, " 行　解答行の単語数が多すぎる      max 14");
  bad |= note(*this, text.size() > 68, " 行　解答行の文字数が不正 max 68");
  bad |= note(*this, text.empty(), " 行　解答行が空行です");
  // The last token of the line itself: on a line of more than 18 tokens the
  // table holds only the first 18.
  const char mark = last_token_start(text);
  bad |=
      note(*this, mark != '.' && mark != '?' && mark != '!', " 行　文末のマークは１トークンにしてください");
  if (bad) cv_errg(" 行 解答行データ不正です。");
  return bad;
}

}  // namespace eck
