// SPDX-License-Identifier: MIT
#include "lint/lint_codes.h"

#include "lint/lint_text.h"

namespace lint {

namespace {

// The codes go by the part of the file a check judges: 1xx lines 1 and 2,
// 2xx the unit count and unit name lines, 3xx the number of records, 4xx
// the code line of a record, 5xx its question line, 6xx its choices line,
// 7xx its answer line (70x choice kind, 71x key-in kind, 72x sentence kind),
// 8xx its explanation line; 0xx the file as a whole.
constexpr Rule kRules[] = {
    {"E101", false, "コメント行が長すぎます。max 68", Place::Own,
     "The comment line (line 1) is longer than 68 bytes; a full-width character counts 2.",
     "Shorten the comment to at most 68 bytes."},
    {"E102", false, "第２行　が不正です。", Place::Own,
     "Line 2 does not hold exactly two words parted by half-width blanks: the title and the number "
     "of problems.",
     "Write the title without half-width blanks, one blank, and the number of problems."},
    {"E103", false, "データの表題が長すぎます。 max 20", Place::Own,
     "The title on line 2 is longer than 20 bytes.", "Shorten the title to at most 20 bytes."},
    {"E104", false, "問題数が範囲外です。  max 600", Place::Own,
     "The number of problems on line 2 is not a number from 0 to 600.",
     "Write the number of problems the file holds, from 0 to 600."},
    {"E201", false, "２つ以上の語がある", Place::Own, "The unit count line (line 3) holds more than one word.",
     "Leave only the number of units on line 3."},
    {"E202", false, "単元数に数字以外が使われている", Place::Own,
     "The unit count holds something other than the digits 0 to 9.",
     "Write the number of units in half-width digits."},
    {"E203", false, "単元数の指定が範囲外です  1～12", Place::Own, "The unit count is not from 1 to 12.",
     "Give from 1 to 12 units."},
    {"E204", false, "単元名に半角スペースが使われている", Place::Own,
     "A unit name line is empty or holds a half-width blank.", "Write each unit name as one word."},
    {"E205", false, "単元名が長すぎる  max 半角20", Place::Own, "A unit name line is longer than 20 bytes.",
     "Shorten the unit name to at most 20 bytes."},
    {"E206", false, "コード数が正しいかも確認して下さい", Place::Line3,
     "Some unit name lines are bad; a unit count that does not match the number of unit name lines "
     "makes record lines read as unit names. Counts one more error.",
     "Check that line 3 gives the number of unit name lines that follow it."},
    {"E301", false, "データ情報が実際の問題数より多い。", Place::Line2,
     "Line 2 declares more problems than the file holds records of five lines.",
     "Lower the number of problems on line 2, or add the missing records."},
    {"E302", false, "実際の問題数がデータ情報より多い。", Place::Line2,
     "The file holds five or more lines beyond the records line 2 declares.",
     "Raise the number of problems on line 2, or remove the records beyond it."},
    {"E303", false, "N が実際の問題数です。", Place::Line2,
     "Follows E301 or E302: N is the number of whole five-line records the file holds.",
     "As for the finding before it."},
    {"W301", true, "データ末の不要な行があります。", Place::FirstSurplus,
     "One to four lines follow the last declared record. Counts no error.",
     "Remove the lines after the last explanation line."},
    {"W302", true, "データ末の不要な改行マークが原因のこともある", Place::FirstSurplus,
     "Follows W301: such lines are often empty lines left by line ends at the end of the file.",
     "Remove the empty lines at the end of the file."},
    {"E401", false, "コード行　数が不正、あるいは空行", Place::Own,
     "The code line of a record does not hold exactly two words, or is empty.",
     "Write the unit number and the answer kind, as 0 0."},
    {"E402", false, "コード行 数字以外が使われている", Place::Own,
     "A number of the code line holds something other than the digits 0 to 9.",
     "Write both numbers in half-width digits."},
    {"E403", false, "コード行 数字が設定範囲外", Place::Own,
     "The unit number is not below the unit count, or the answer kind is not 0, 1 or 2.",
     "Number the units from 0; give 0 (choice), 1 (key-in) or 2 (sentence) as the answer kind."},
    {"E501", false, "設問行の文字数が不正 Max 68", Place::Own, "The question line is longer than 68 bytes.",
     "Shorten the question to at most 68 bytes."},
    {"E502", false, "設問行が空行です", Place::Own, "The question line is empty.", "Write the question."},
    {"E601", false, "選択し行の不要文字があります", Place::Own,
     "The choices line of a key-in or sentence record is not empty.",
     "Leave the choices line empty, or make the record a choice record."},
    {"E602", false, "選択し行の文字数が不正 max 90", Place::Own, "The choices line is longer than 90 bytes.",
     "Shorten the choices to at most 90 bytes."},
    {"E603", false, "選択し行が空行です", Place::Own, "The choices line of a choice record is empty.",
     "Write the choices, parted by half-width blanks."},
    {"E604", false, "選択しの数が多すぎる      max 14", Place::Own, "The choices line holds more than 14 choices.",
     "Give at most 14 choices."},
    {"E605", false, "文字数が多すぎる選択しがある  max 20", Place::Own, "A choice is longer than 20 bytes.",
     "Shorten each choice to at most 20 bytes."},
    {"E606", false, "選択しに正解がありません", Place::Own,
     "The answer, the first @ word of the answer line without its @, is not one of the choices.",
     "Write the answer among the choices exactly as on the answer line."},
    {"E701", false, "解答行の文字数が不正  max 68", Place::Own,
     "The answer line of a choice record is longer than 68 bytes.", "Shorten the answer line to at most 68 bytes."},
    {"E702", false, "解答行が空行です", Place::Own, "The answer line of a choice or sentence record is empty.",
     "Write the answer line."},
    {"E703", false, "@の後に語がありません", Place::Own, "A question word of the answer line is @ alone.",
     "Write the word right after its @."},
    {"E704", false, "解答行設問数が不正  Max  12", Place::Own,
     "The answer line of a choice record holds more than 12 question words.", "Give at most 12 @ words."},
    {"E705", false, "解答行に設問がありません", Place::Own,
     "The answer line of a choice record holds no question word.", "Mark the answer with @, as @apple."},
    {"E711", false, "解答行が長すぎます。 Max 68", Place::Own,
     "The answer line of a key-in record is longer than 68 bytes.", "Shorten the answer line to at most 68 bytes."},
    {"E712", false, "解答行 空行です", Place::Own, "The answer line of a key-in record is empty.",
     "Write the answer line."},
    {"E713", false, "解答行 @ の含まれる語が不正です", Place::Own,
     "A question word of a key-in record is @ alone or holds more than half-width letters, full stops "
     "and apostrophes, or another word holds an @.",
     "Write each key-in answer as @ and half-width letters."},
    {"E714", false, "解答行 設問数不正  Max 12", Place::Own,
     "The answer line of a key-in record holds more than 12 question words.", "Give at most 12 @ words."},
    {"E715", false, "解答行の設問がありません", Place::Own,
     "The answer line of a key-in record holds no question word.", "Mark each answer with @."},
    {"E716", false, "設問部分が不正。半角英字と（. ' ）以外が使われている", Place::Own,
     "Follows E713: a key-in question word may hold only half-width letters, full stops and apostrophes.",
     "As for E713."},
    {"E721", false, "解答行の単語数が多すぎる      max 14", Place::Own,
     "The answer line of a sentence record holds more than 14 words.", "Give at most 14 words."},
    {"E722", false, "解答行の文字数が不正 max 68", Place::Own,
     "The answer line of a sentence record is longer than 68 bytes.", "Shorten the answer line to at most 68 bytes."},
    {"E723", false, "文末のマークは１トークンにしてください", Place::Own,
     "The last word of a sentence answer does not begin with a full stop, ? or !.",
     "End the sentence with its mark as a word of its own, as \"It is .\"."},
    {"E801", false, "説明行の文字数が多い max  68", Place::Own, "The explanation line is longer than 68 bytes.",
     "Shorten the explanation to at most 68 bytes."},
};

// Kept out of kRules, so rule_of never returns it and rules() does not list it; utf8_rule() is the
// one way to it. The message ends at "--convert" with no file name, because one rule serves every
// file; utf8_warning builds the same sentence with the quoted path put in twice. A change to the
// wording has to be made in both places.
constexpr Rule kUtf8Rule = {
    "W001", true, "the file is UTF-8, not Shift-JIS: convert it with eck-edit --convert", Place::Line1,
    "The file is valid UTF-8 with characters of more than one byte. Its lengths are judged as Shift-JIS "
    "bytes, so its Japanese lines count wrongly. Counts no error.",
    "Convert it to Shift-JIS with the command the warning gives."};

// Text that reaches the check as Unicode (an editor's buffer, UTF-8 on the
// standard input) is judged as the Shift-JIS file it would be written as;
// a character with no form there cannot be written at all.
constexpr Rule kUnconvertibleRule = {
    "E011", false, "this character has no Shift-JIS form (code page 932)", Place::Own,
    "A character of the text, as the editor holds it, cannot be written in Shift-JIS (code page 932), "
    "so the file would not hold it; its place is judged as a full-width character.",
    "Write the character with one that code page 932 has, such as its full-width or half-width form."};

// A finding's text is in Shift-JIS while the literals in kRules are UTF-8, so the characters
// message_of looks for are spelled as bytes. They match only before the text is converted, which
// is why rule_of trims first and converts afterwards.
constexpr std::string_view kLineWord = "\x8d\x73";     // 行
constexpr std::string_view kWideBlank = "\x81\x40";    // the full-width blank

// Half-width and full-width blanks may come in any mixture at the front, so the loop tries both
// until neither matches. At the end only half-width blanks go. The front is a character boundary,
// so 81 40 there is a whole character; at the end the same two bytes could be the second byte of
// one character followed by an "@", and cutting them would break that character. A space byte is
// never the second byte of a Shift-JIS character, so removing it from the end is harmless to the
// text.
void trim_blanks(std::string_view& s) {
  for (;;) {
    if (s.starts_with(' '))
      s.remove_prefix(1);
    else if (s.starts_with(kWideBlank))
      s.remove_prefix(kWideBlank.size());
    else
      break;
  }
  while (s.ends_with(' ')) s.remove_suffix(1);
}

}  // namespace

// The span views the static table, so it stays valid for the whole run. W001 and E011 stand
// outside the table: a caller that lists codes from this span gets those two from utf8_rule() and
// unconvertible_rule().
std::span<const Rule> rules() { return kRules; }

const Rule& utf8_rule() { return kUtf8Rule; }

const Rule& unconvertible_rule() { return kUnconvertibleRule; }

// Works on the Shift-JIS bytes and returns Shift-JIS. Both blanks and the line word go from the
// front: a text of two blanks, 行, a blank and 解答行が空行です comes back as 解答行が空行です.
std::string message_of(const Finding& f) {
  std::string_view s = f.text;
  trim_blanks(s);
  // Only a 行 that leads the text is dropped, and only once. A message such as コード行 数字が設定範囲外 has
  // the character further in and keeps it. The blanks between 行 and the message come to the front
  // only now, hence the second trim.
  if (s.starts_with(kLineWord)) {
    s.remove_prefix(kLineWord.size());
    trim_blanks(s);
  }
  // s is a view into f.text, so the result is copied out and does not depend on how long the
  // finding lives.
  return std::string(s);
}

// A finding carries no code, so its kind is found by comparing its trimmed text, turned into
// UTF-8, with the messages of the rules. The match is exact to the byte: a message changed in the
// table but not where the check writes it, or the other way round, makes the finding lose its
// code.
const Rule* rule_of(const Finding& f) {
  const std::string text = shift_jis_out(message_of(f), Charset::Utf8);
  std::string_view numberless = text;
  std::size_t digits = 0;
  while (digits < numberless.size() && numberless[digits] >= '0' && numberless[digits] <= '9') ++digits;
  // Tested ahead of the table, and by text alone: the warning flag of the finding plays no part
  // here, unlike in the loop below.
  if (text == kUnconvertibleRule.message) return &kUnconvertibleRule;
  for (const Rule& r : kRules) {
    // The severity has to agree as well as the text. A finding that has an error's text but is
    // marked as a warning matches no rule.
    if (r.warning != f.warning) continue;
    // The whole text is tried before the numbered form. For the numbered form, take "12
    // が実際の問題数です。": digits is 2, the rest starts at the blank, and it equals the message of E303
    // without its N. With no leading digit that form is not tried.
    if (r.message == text) return &r;
    // A text led by a number: the number is the finding's own.
    if (r.message.starts_with("N ") && digits > 0 && numberless.substr(digits) == r.message.substr(1))
      return &r;
  }
  // The caller must be ready for a null pointer; place_findings treats such a finding as one shown
  // at its own line.
  return nullptr;
}

// Writes only place and leaves line as the check gave it, so the log's line number is still there.
// Each finding is looked up again by its text, so the text must still be the one the check wrote
// when this runs.
void place_findings(FileReport& report, int header_lines, int problems) {
  for (Finding& f : report.findings) {
    const Rule* r = rule_of(f);
    switch (r ? r->place : Place::Own) {
      case Place::Own:
        f.place = f.line;
        break;
      case Place::Line1:
        f.place = 1;
        break;
      case Place::Line2:
        f.place = 2;
        break;
      case Place::Line3:
        f.place = 3;
        break;
      case Place::FirstSurplus:
        f.place = header_lines + 5 * problems + 1;
        break;
    }
  }
}

// Inside single quotes a POSIX shell takes every character as it is, except the single quote
// itself. That one is written by closing the quotes, adding an escaped quote and opening them
// again: it's.txt becomes 'it'\''s.txt'. An empty path becomes '', still one word.
std::string shell_quoted(const std::string& path) {
  // A name that begins with "-" would be read as an option.
  const std::string word = path.starts_with('-') ? "./" + path : path;
  std::string out = "'";
  // Going byte by byte does not split wider characters, since the quote's byte is never part of
  // one in UTF-8 or Shift-JIS.
  for (char c : word) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string utf8_warning(const std::string& path) {
  // eck-edit writes the file only when every character converts, and names
  // the line and column of one that does not; a bare iconv stops there and
  // leaves the file cut short.
  const std::string name = shell_quoted(path);
  // The path is already quoted, so it goes into the command as it is; quoting it again would make
  // the quotes part of the name.
  return "the file is UTF-8, not Shift-JIS: convert it with eck-edit --convert " + name + " " + name + " --force";
}

}  // namespace lint
