#include "lint/lint_report.h"

namespace lint {

namespace {

void put(std::FILE* out, const std::string& s) { std::fwrite(s.data(), 1, s.size(), out); }

std::string json_bool(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string finding_line(const std::string& path, const Finding& f, Charset cs) {
  std::string s = host_out(path, cs);
  if (f.line > 0) s.append(":").append(std::to_string(f.line));
  s += ':';
  // Most log texts begin with a blank of their own; it serves as the one
  // blank after the colon.
  if (f.text.empty() || f.text[0] != ' ') s += ' ';
  s += shift_jis_out(f.text, cs);
  return s;
}

std::string summary_line(const FileReport& r, Charset cs) {
  std::string s = host_out(r.path, cs);
  s.append(": ").append(std::to_string(r.errors)).append(r.errors == 1 ? " error" : " errors");
  s.append(r.interrupted ? ", check interrupted at line " : ", checked up to line ");
  s.append(std::to_string(r.line));
  return s;
}

std::string error_lines(const FileReport& r, Charset cs) {
  std::string head = "eck-lint: " + host_out(r.path, cs) + ": ";
  std::string s;
  for (const std::string& m : r.messages) s += head + host_out(m, cs) + "\n";
  if (r.not_shift_jis)
    s += head +
         "warning: the file looks like UTF-8, not Shift-JIS; its lengths are judged as Shift-JIS bytes\n";
  if (!r.readable && r.messages.empty()) s += head + "cannot be read\n";
  return s;
}

void TextReporter::file(const FileReport& r) {
  if (!quiet_)
    for (const Finding& f : r.findings) put(out_, finding_line(r.path, f, cs_) + "\n");
  if (r.errors != 0) put(out_, summary_line(r, cs_) + "\n");
}

void JsonReporter::begin() {
  if (begun_) return;
  begun_ = true;
  put(out_, "{\"program\": \"eck-lint\", \"version\": " + json_from_host(version_) + ", \"files\": [");
}

void JsonReporter::file(const FileReport& r) {
  begin();
  std::string s = first_ ? "\n" : ",\n";
  first_ = false;
  s += "  {\"path\": " + json_from_host(r.path);
  s += ", \"readable\": " + json_bool(r.readable);
  s += ", \"errors\": " + std::to_string(r.errors);
  s += ", \"line\": " + std::to_string(r.line);
  s += ", \"interrupted\": " + json_bool(r.interrupted);
  s += ", \"warnings\": " + std::to_string(r.warnings);
  s += ", \"not_shift_jis\": " + json_bool(r.not_shift_jis);
  s += ", \"log\": " + (r.log ? json_from_host(*r.log) : std::string("null"));
  s += ", \"messages\": [";
  for (std::size_t i = 0; i < r.messages.size(); ++i) s += (i ? ", " : "") + json_from_host(r.messages[i]);
  s += "], \"findings\": [";
  for (std::size_t i = 0; i < r.findings.size(); ++i) {
    const Finding& f = r.findings[i];
    s += i ? ",\n    " : "\n    ";
    s += "{\"line\": " + (f.line > 0 ? std::to_string(f.line) : std::string("null"));
    s += ", \"text\": " + json_from_shift_jis(f.text);
    s += ", \"warning\": " + json_bool(f.warning) + "}";
  }
  s += r.findings.empty() ? "]}" : "\n  ]}";
  put(out_, s);
}

void JsonReporter::finish() {
  begin();
  put(out_, first_ ? "]}\n" : "\n]}\n");
}

}  // namespace lint
