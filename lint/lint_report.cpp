// SPDX-License-Identifier: MIT
#include "lint/lint_report.h"

#include <array>
#include <cstdio>

namespace lint {

namespace {

void put(std::FILE* out, const std::string& s) { std::fwrite(s.data(), 1, s.size(), out); }

std::string json_bool(bool b) { return b ? "true" : "false"; }

std::string shown_text(const Shown& s, Charset cs) {
  return s.host_text ? host_out(s.text, cs) : shift_jis_out(s.text, cs);
}

// The path relative to the current directory with its spelling of that
// directory taken off: "./", ".//", "././" and the like. The slashes after
// a "." go with it, so that what is left never begins with "/".
std::string without_dot_slash(std::string_view path) {
  while (path.starts_with("./")) {
    path.remove_prefix(1);
    while (path.starts_with('/')) path.remove_prefix(1);
  }
  return std::string(path);
}

std::string percent_escaped(std::string_view text, std::string_view also) {
  std::string out;
  for (char c : text) {
    if (c == '%' || c == '\r' || c == '\n' || also.find(c) != std::string_view::npos) {
      std::array<char, 4> buf{};
      std::snprintf(buf.data(), buf.size(), "%%%02X", static_cast<unsigned char>(c));
      out += buf.data();
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::vector<Shown> shown_findings(const FileReport& r) {
  std::vector<Shown> out;
  if (r.not_shift_jis) {
    const Rule& u = utf8_rule();
    out.push_back({&u, u.code, true, 1, utf8_warning(r.path), true});
  }
  for (const Finding& f : r.findings) {
    const Rule* rule = rule_of(f);
    out.push_back({rule, rule ? rule->code : (f.warning ? "W000" : "E000"), f.warning, f.place, message_of(f),
                   false});
  }
  return out;
}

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

std::string error_lines(const FileReport& r, Charset cs, bool with_utf8_warning) {
  std::string head = "eck-lint: " + host_out(r.path, cs) + ": ";
  std::string s;
  for (const std::string& m : r.messages) s += head + host_out(m, cs) + "\n";
  if (r.not_shift_jis && with_utf8_warning)
    s += head + "warning: " + host_out(utf8_warning(r.path), cs) + " [" + std::string(utf8_rule().code) + "]\n";
  if (!r.readable && r.messages.empty()) s += head + "cannot be read\n";
  return s;
}

std::string github_message(std::string_view text) { return percent_escaped(text, ""); }
std::string github_property(std::string_view text) { return percent_escaped(text, ":,"); }

std::string uri_of_path(std::string_view path) {
  std::string in = without_dot_slash(path);
  std::string out = in.starts_with('/') ? "file://" : "";
  for (unsigned char c : in) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      std::array<char, 4> buf{};
      std::snprintf(buf.data(), buf.size(), "%%%02X", c);
      out += buf.data();
    }
  }
  return out;
}

void TextReporter::file(const FileReport& r) {
  if (!quiet_)
    for (const Finding& f : r.findings) put(out_, finding_line(r.path, f, cs_) + "\n");
  if (r.errors != 0) put(out_, summary_line(r, cs_) + "\n");
}

void GccReporter::file(const FileReport& r) {
  const std::string path = host_out(r.path, cs_);
  for (const Shown& s : shown_findings(r)) {
    std::string line = path;
    if (s.line > 0) line += ":" + std::to_string(s.line) + ":1";
    line += s.warning ? ": warning: " : ": error: ";
    line += shown_text(s, cs_) + " [" + std::string(s.code) + "]\n";
    put(out_, line);
  }
}

void GithubReporter::file(const FileReport& r) {
  const std::string file = github_property(host_out(without_dot_slash(r.path), Charset::Utf8));
  for (const Shown& s : shown_findings(r)) {
    std::string line = s.warning ? "::warning file=" : "::error file=";
    line += file;
    if (s.line > 0) line += ",line=" + std::to_string(s.line);
    line += ",title=" + github_property(s.code) + "::" + github_message(shown_text(s, Charset::Utf8)) + "\n";
    put(out_, line);
  }
  // A file that could not be read is annotated too, so the run's summary
  // shows it.
  for (const std::string& m : r.messages)
    put(out_, "::error file=" + file + ",title=eck-lint::" + github_message(host_out(m, Charset::Utf8)) + "\n");
  if (!r.readable && r.messages.empty()) put(out_, "::error file=" + file + ",title=eck-lint::cannot be read\n");
}

void JsonReporter::begin() {
  if (begun_) return;
  begun_ = true;
  put(out_, "{\"program\": \"eck-lint\", \"version\": " + json_from_host(version_) + ", \"files\": [");
}

void JsonReporter::file(const FileReport& r) {
  begin();
  const std::vector<Shown> shown = shown_findings(r);
  std::string s = first_ ? "\n" : ",\n";
  first_ = false;
  s += "  {\"path\": " + json_from_host(r.path);
  s += ", \"readable\": " + json_bool(r.readable);
  s += ", \"errors\": " + std::to_string(r.errors);
  s += ", \"line\": " + std::to_string(r.line);
  s += ", \"interrupted\": " + json_bool(r.interrupted);
  s += ", \"warnings\": " + std::to_string(r.warnings + (r.not_shift_jis ? 1 : 0));
  s += ", \"not_shift_jis\": " + json_bool(r.not_shift_jis);
  s += ", \"log\": " + (r.log ? json_from_host(*r.log) : std::string("null"));
  s += ", \"messages\": [";
  for (std::size_t i = 0; i < r.messages.size(); ++i) s += (i ? ", " : "") + json_from_host(r.messages[i]);
  s += "], \"findings\": [";
  // The findings of the check keep their log texts; the warning about
  // UTF-8 is the program's own text and about the whole file.
  const std::size_t own = r.not_shift_jis ? 1 : 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Shown& sh = shown[i];
    s += i ? ",\n    " : "\n    ";
    if (i < own) {
      s += "{\"line\": null, \"text\": " + json_from_host(sh.text);
    } else {
      const Finding& f = r.findings[i - own];
      s += "{\"line\": " + (f.line > 0 ? std::to_string(f.line) : std::string("null"));
      s += ", \"text\": " + json_from_shift_jis(f.text);
    }
    s += ", \"warning\": " + json_bool(sh.warning);
    s += ", \"code\": \"" + std::string(sh.code) + "\"";
    s += std::string(", \"severity\": ") + (sh.warning ? "\"warning\"" : "\"error\"") + "}";
  }
  s += shown.empty() ? "]}" : "\n  ]}";
  put(out_, s);
}

void JsonReporter::finish() {
  begin();
  put(out_, first_ ? "]}\n" : "\n]}\n");
}

void RunCounts::add(const FileReport& r) {
  if (!r.readable) {
    ++unreadable;
    return;
  }
  ++files;
  if (r.errors != 0) ++with_errors;
  errors += r.errors;
  warnings += r.warnings + (r.not_shift_jis ? 1 : 0);
}

std::string RunCounts::line() const {
  auto count = [](int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
  std::string s = "eck-lint: " + count(files, "file", "files") + " checked, " + std::to_string(with_errors) +
                  " with errors, " + count(errors, "error", "errors") + ", " + count(warnings, "warning", "warnings");
  if (unreadable > 0) s += ", " + count(unreadable, "path", "paths") + " not checked";
  return s + "\n";
}

}  // namespace lint
