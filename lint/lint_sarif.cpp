// SPDX-License-Identifier: MIT
// The SARIF 2.1.0 log of a run: the tool with every rule, one result per
// finding, and a notification for each path that could not be read.
#include "lint/lint_report.h"

namespace lint {

namespace {

void put(std::FILE* out, const std::string& s) { std::fwrite(s.data(), 1, s.size(), out); }

std::string quoted(std::string_view utf8) { return json_from_host(utf8); }

std::string level(bool warning) { return warning ? "\"warning\"" : "\"error\""; }

std::string location(const std::string& path, int line) {
  const std::string uri = uri_of_path(path);
  std::string s = "{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " + quoted(uri);
  if (!uri.starts_with("file:")) s += ", \"uriBaseId\": \"%SRCROOT%\"";
  s += "}";
  if (line > 0) s += ", \"region\": {\"startLine\": " + std::to_string(line) + ", \"startColumn\": 1}";
  return s + "}}";
}

std::string rule_object(const Rule& r) {
  return "{\"id\": \"" + std::string(r.code) + "\", \"shortDescription\": {\"text\": " + quoted(r.message) +
         "}, \"fullDescription\": {\"text\": " + quoted(r.meaning) + "}, \"help\": {\"text\": " + quoted(r.mend) +
         "}, \"defaultConfiguration\": {\"level\": " + level(r.warning) + "}}";
}

// The index of a rule in the tool's list: the check's rules, then the one
// about UTF-8.
long rule_index(const Rule* r) {
  if (!r) return -1;
  if (r == &utf8_rule()) return static_cast<long>(rules().size());
  return r - rules().data();
}

}  // namespace

void SarifReporter::file(const FileReport& r) {
  for (const Shown& s : shown_findings(r)) {
    std::string res = results_.empty() ? "\n        " : ",\n        ";
    res += "{\"ruleId\": \"" + std::string(s.code) + "\"";
    if (long i = rule_index(s.rule); i >= 0) res += ", \"ruleIndex\": " + std::to_string(i);
    res += ", \"level\": " + level(s.warning);
    const std::string text = s.host_text ? host_out(s.text, Charset::Utf8) : shift_jis_out(s.text, Charset::Utf8);
    res += ", \"message\": {\"text\": " + quoted(text) + "}";
    res += ", \"locations\": [" + location(r.path, s.line) + "]}";
    results_ += res;
  }
  std::vector<std::string> said = r.messages;
  if (!r.readable && said.empty()) said.emplace_back("cannot be read");
  if (!r.readable) all_read_ = false;
  for (const std::string& m : said) {
    std::string n = notices_.empty() ? "\n            " : ",\n            ";
    n += "{\"level\": \"error\", \"message\": {\"text\": " +
         quoted(host_out(r.path, Charset::Utf8) + ": " + host_out(m, Charset::Utf8)) +
         "}, \"locations\": [" + location(r.path, 0) + "]}";
    notices_ += n;
  }
}

void SarifReporter::finish() {
  std::string s =
      "{\"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\", \"version\": \"2.1.0\", \"runs\": [{\n"
      "  \"tool\": {\"driver\": {\"name\": \"eck-lint\", \"version\": " +
      quoted(version_) + ", \"rules\": [";
  bool first = true;
  auto add_rule = [&](const Rule& r) {
    s += (first ? "\n    " : ",\n    ") + rule_object(r);
    first = false;
  };
  for (const Rule& r : rules()) add_rule(r);
  add_rule(utf8_rule());
  s += "]}},\n  \"invocations\": [{\"executionSuccessful\": " + std::string(all_read_ ? "true" : "false") +
       ", \"toolExecutionNotifications\": [" + notices_ + "]}],\n";
  s += "  \"results\": [" + results_ + "]\n}]}\n";
  put(out_, s);
}

}  // namespace lint
