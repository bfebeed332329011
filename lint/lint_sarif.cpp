// SPDX-License-Identifier: MIT
// The SARIF 2.1.0 log of a run: the tool with every rule, one result per
// finding, and a notification for each path that could not be read; what
// code scanning needs to place each result and to know it again in the
// next run. ECK_INFORMATION_URI is the tool's page (the README).
#include <map>

#include "lint/lint_report.h"
#include "platform/text_out.h"

#ifndef ECK_INFORMATION_URI
#define ECK_INFORMATION_URI "file:///usr/share/doc/eck/README.md"
#endif

namespace lint {

namespace {

void put(std::FILE* out, const std::string& s) { platform::write_text(out, s); }

std::string quoted(std::string_view utf8) { return json_from_host(utf8); }

std::string level(bool warning) { return warning ? "\"warning\"" : "\"error\""; }

// Each rule's name for the tools that show one, in the order of rules().
struct RuleName {
  std::string_view code;
  std::string_view name;
};
constexpr RuleName kNames[] = {
    {"E101", "CommentLineTooLong"},        {"E102", "BadDataInformationLine"},
    {"E103", "TitleTooLong"},              {"E104", "ProblemCountOutOfRange"},
    {"E201", "UnitCountLineHasManyWords"}, {"E202", "UnitCountNotDigits"},
    {"E203", "UnitCountOutOfRange"},       {"E204", "UnitNameHasBlank"},
    {"E205", "UnitNameTooLong"},           {"E206", "CheckUnitCount"},
    {"E301", "FewerRecordsThanDeclared"},  {"E302", "MoreRecordsThanDeclared"},
    {"E303", "RecordCountFound"},          {"W301", "SurplusLinesAtEnd"},
    {"W302", "SurplusLineEndsAtEnd"},      {"E401", "BadCodeLine"},
    {"E402", "CodeLineNotDigits"},         {"E403", "CodeLineOutOfRange"},
    {"E501", "QuestionLineTooLong"},       {"E502", "EmptyQuestionLine"},
    {"E601", "ChoicesLineNotEmpty"},       {"E602", "ChoicesLineTooLong"},
    {"E603", "EmptyChoicesLine"},          {"E604", "TooManyChoices"},
    {"E605", "ChoiceTooLong"},             {"E606", "AnswerNotAmongChoices"},
    {"E701", "ChoiceAnswerLineTooLong"},   {"E702", "EmptyAnswerLine"},
    {"E703", "EmptyQuestionWord"},         {"E704", "TooManyQuestionWords"},
    {"E705", "NoQuestionWord"},            {"E711", "KeyInAnswerLineTooLong"},
    {"E712", "EmptyKeyInAnswerLine"},      {"E713", "BadKeyInQuestionWord"},
    {"E714", "TooManyKeyInQuestionWords"}, {"E715", "NoKeyInQuestionWord"},
    {"E716", "KeyInQuestionWordLetters"},  {"E721", "TooManySentenceWords"},
    {"E722", "SentenceAnswerLineTooLong"}, {"E723", "SentenceMarkNotAlone"},
    {"E801", "ExplanationLineTooLong"},    {"W001", "FileIsUtf8"},
};

std::string_view name_of(std::string_view code) {
  for (const RuleName& n : kNames)
    if (n.code == code) return n.name;
  return code;
}

// The part of the file a rule judges, by its code's first digit.
std::string_view tag_of(std::string_view code) {
  static constexpr std::string_view kTags[] = {"file",        "header",   "units",   "problem-count", "code-line",
                                               "question-line", "choices-line", "answer-line", "explanation-line"};
  const int digit = code.size() > 1 ? code[1] - '0' : 0;
  return digit >= 0 && digit <= 8 ? kTags[digit] : "file";
}

std::string rule_object(const Rule& r) {
  const std::string name(name_of(r.code));
  const std::string markdown = "**" + std::string(r.code) + " " + name + "** " + markdown_escaped(r.meaning) +
                               "\n\n" + markdown_escaped(r.mend);
  return "{\"id\": \"" + std::string(r.code) + "\", \"name\": " + quoted(name) +
         ", \"shortDescription\": {\"text\": " + quoted(r.message) + "}, \"fullDescription\": {\"text\": " +
         quoted(r.meaning) + "}, \"help\": {\"text\": " + quoted(std::string(r.meaning) + " " + std::string(r.mend)) +
         ", \"markdown\": " + quoted(markdown) + "}, \"defaultConfiguration\": {\"level\": " + level(r.warning) +
         "}, \"properties\": {\"tags\": [\"eck\", \"" + std::string(tag_of(r.code)) + "\"]}}";
}

// The index of a rule in the tool's list: the check's rules, then the one
// about UTF-8.
long rule_index(const Rule* r) {
  if (!r) return -1;
  if (r == &utf8_rule()) return static_cast<long>(rules().size());
  // The character without a Shift-JIS form comes only from UTF-8 on the
  // standard input; its result names the rule by its id alone.
  if (r == &unconvertible_rule()) return -1;
  return r - rules().data();
}

// The columns of a line of the data file in UTF-16 code units, the unit
// SARIF counts columns in by default.
int utf16_columns(std::string_view line_text) {
  int n = 0;
  for (char32_t c : decode_shift_jis(line_text)) n += c > 0xFFFF ? 2 : 1;
  return n;
}

}  // namespace

std::string SarifReporter::location(const std::string& path, int line, std::string_view line_text) const {
  // An absolute path below the working directory is given relative to it.
  std::string_view shown = path;
  if (!dir_.empty() && shown.size() > dir_.size() && shown.starts_with(dir_) &&
      (separators_.find(shown[dir_.size()]) != std::string::npos || dir_.ends_with('/')))
    shown.remove_prefix(dir_.size() + (dir_.ends_with('/') ? 0 : 1));
  const std::string uri = uri_of_path(shown, separators_);
  std::string s = "{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " + quoted(uri);
  if (!uri.starts_with("file:")) s += ", \"uriBaseId\": \"%SRCROOT%\"";
  s += "}";
  if (line > 0)
    s += ", \"region\": {\"startLine\": " + std::to_string(line) + ", \"startColumn\": 1, \"endLine\": " +
         std::to_string(line) + ", \"endColumn\": " + std::to_string(utf16_columns(line_text) + 1) + "}";
  return s + "}}";
}

void SarifReporter::file(const FileReport& r) {
  const std::vector<Shown> shown = shown_findings(r);
  // The findings of one code on lines of one text are told apart by their
  // order in the file.
  std::map<std::string, int> seen;
  const std::size_t own = r.warns_utf8() ? 1 : 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Shown& s = shown[i];
    const std::string_view line_text = i < own ? std::string_view() : std::string_view(r.findings[i - own].line_text);
    const std::string hash = line_fingerprint(s.code, line_text);
    const int occurrence = ++seen[hash];
    std::string res = results_.empty() ? "\n        " : ",\n        ";
    res += "{\"ruleId\": \"" + std::string(s.code) + "\"";
    if (long k = rule_index(s.rule); k >= 0) res += ", \"ruleIndex\": " + std::to_string(k);
    res += ", \"level\": " + level(s.warning);
    const std::string text = s.host_text ? host_out(s.text, Charset::Utf8) : shift_jis_out(s.text, Charset::Utf8);
    res += ", \"message\": {\"text\": " + quoted(text) + "}";
    res += ", \"locations\": [" + location(r.path, s.line, line_text) + "]";
    res += ", \"partialFingerprints\": {\"eckLineHash/v1\": \"" + hash + ":" + std::to_string(occurrence) + "\"}}";
    results_ += res;
  }
  std::vector<std::string> said;
  for (const Message& m : r.messages) said.push_back(m.text);
  if (!r.readable && said.empty()) said.emplace_back("cannot be read");
  if (!r.readable) all_read_ = false;
  for (const std::string& m : said) {
    std::string n = notices_.empty() ? "\n            " : ",\n            ";
    n += "{\"level\": \"error\", \"message\": {\"text\": " +
         quoted(host_out(r.path, Charset::Utf8) + ": " + host_out(m, Charset::Utf8)) +
         "}, \"locations\": [" + location(r.path, 0, "") + "]}";
    notices_ += n;
  }
}

void SarifReporter::finish() {
  std::string s =
      "{\"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\", \"version\": \"2.1.0\", \"runs\": [{\n"
      "  \"tool\": {\"driver\": {\"name\": \"eck-lint\", \"version\": " +
      quoted(version_) + ", \"semanticVersion\": " + quoted(version_) +
      ", \"informationUri\": " + quoted(ECK_INFORMATION_URI) + ", \"rules\": [";
  bool first = true;
  auto add_rule = [&](const Rule& r) {
    s += (first ? "\n    " : ",\n    ") + rule_object(r);
    first = false;
  };
  for (const Rule& r : rules()) add_rule(r);
  add_rule(utf8_rule());
  s += "]}},\n";
  const std::string dir_uri = file_uri_of_directory(dir_, separators_);
  if (!dir_uri.empty()) s += "  \"originalUriBaseIds\": {\"%SRCROOT%\": {\"uri\": " + quoted(dir_uri) + "}},\n";
  s += "  \"invocations\": [{\"executionSuccessful\": " + std::string(all_read_ ? "true" : "false");
  if (!dir_uri.empty()) s += ", \"workingDirectory\": {\"uri\": " + quoted(dir_uri) + "}";
  s += ", \"toolExecutionNotifications\": [" + notices_ + "]}],\n";
  s += "  \"columnKind\": \"utf16CodeUnits\",\n";
  s += "  \"results\": [" + results_ + "]\n}]}\n";
  put(out_, s);
}

}  // namespace lint
