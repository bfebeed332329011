// SPDX-License-Identifier: MIT
#include "lint/lint_report.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/charset.h"
#include "platform/text_out.h"
#include "platform/translate.h"

namespace lint {

namespace {

void put(std::FILE* out, const std::string& s) { platform::write_text(out, s); }

std::string json_bool(bool b) { return b ? "true" : "false"; }

// The UTF-8 warning is held in the host's bytes and the check's findings in Shift-JIS, so
// host_text must choose the converter. The wrong one would garble the text.
std::string shown_text(const Shown& s, Charset cs) {
  return s.host_text ? host_out(s.text, cs) : shift_jis_out(s.text, cs);
}

// The path relative to the current directory with its spelling of that
// directory taken off: "./", ".//", "././" and the like. The slashes after
// a "." go with it, so that what is left never begins with "/".
std::string without_dot_slash(std::string_view path) {
  // "../a" is left alone, since its second byte is not a slash. ".//./a" loses "." and then "//",
  // which leaves "./a" for a second round that ends in "a". "./" by itself becomes the empty
  // string.
  while (path.starts_with("./")) {
    path.remove_prefix(1);
    while (path.starts_with('/')) path.remove_prefix(1);
  }
  return std::string(path);
}

std::string percent_escaped(std::string_view text, std::string_view also) {
  std::string out;
  for (char c : text) {
    // "%" is escaped whatever the caller passes in also, so that a percent sign in the text cannot
    // be read as the start of an escape. With ":," the text "50%, a" becomes "50%25%2C a".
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

// A message about a file as a person reads it, in cs. The platform's
// messages are in the messages' language already.
std::string message_shown(const Message& m, Charset cs) {
  // Three cases: with neither format nor error the text stands as it is, with a format the reason
  // is filled into it, and with an error alone the reason is the whole message.
  if (!m.format && !m.error) return host_out(m.text, cs);
  const std::string reason = m.error ? host_out(platform::reason_text(m.error), cs) : std::string();
  return m.format ? message_out(cs, _(m.format), {reason}) : reason;
}

}  // namespace

// The mark is plain ASCII with its own leading blank, so callers can join it to a Shift-JIS text
// before the conversion.
std::string unreached_mark(const Finding& f) {
  return f.reached ? std::string() : std::string(" (past where eck's own check stops)");
}

// JsonReporter::file and SarifReporter::file find the Finding behind an entry by its index, less
// one when the UTF-8 warning leads. Every finding must therefore give exactly one entry, in the
// order of r.findings.
std::vector<Shown> shown_findings(const FileReport& r) {
  std::vector<Shown> out;
  if (r.warns_utf8()) {
    const Rule& u = utf8_rule();
    out.push_back({&u, u.code, true, 1, utf8_warning(r.path), true});
  }
  for (const Finding& f : r.findings) {
    const Rule* rule = rule_of(f);
    // A finding without a known rule still gets a code, W000 or E000 by its severity. The line is
    // f.place, whereas finding_line and the JSON report use f.line.
    out.push_back({rule, rule ? rule->code : (f.warning ? "W000" : "E000"), f.warning, f.place,
                   message_of(f) + unreached_mark(f), false});
  }
  return out;
}

std::string finding_line(const std::string& path, const Finding& f, Charset cs) {
  std::string s = host_out(path, cs);
  // A line of 0 means the finding is about the whole file, and the number is left out with its
  // colon: "a.txt: text" rather than "a.txt:12: text".
  if (f.line > 0) s.append(":").append(std::to_string(f.line));
  s += ':';
  // Most log texts begin with a blank of their own; it serves as the one
  // blank after the colon.
  if (f.text.empty() || f.text[0] != ' ') s += ' ';
  s += shift_jis_out(f.text + unreached_mark(f), cs);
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
  // Most files have nothing to say here, and their path is not converted.
  const bool warn_utf8 = r.warns_utf8() && with_utf8_warning;
  // An unreadable file without messages must get past this return, or the "cannot be read" line
  // below would not be written and the failure would go unreported.
  if (r.messages.empty() && !warn_utf8 && r.readable) return {};
  const std::string head = "eck-lint: " + host_out(r.path, cs) + ": ";
  std::string s;
  for (const Message& m : r.messages) s += head + message_shown(m, cs) + "\n";
  if (warn_utf8)
    s += head + "warning: " + host_out(utf8_warning(r.path), cs) + " [" + std::string(utf8_rule().code) + "]\n";
  // This general line stands in only when no message has already given a reason.
  if (!r.readable && r.messages.empty()) s += head + message_out(cs, _("cannot be read")) + "\n";
  return s;
}

// Colons and commas may stay, since the message is the last part of a command and runs to the end
// of its line.
std::string github_message(std::string_view text) { return percent_escaped(text, ""); }
// In a command "," parts one property from the next and "::" ends them, so a title such as "a,b"
// has to go out as "a%2Cb".
std::string github_property(std::string_view text) { return percent_escaped(text, ":,"); }

std::string github_file_property(std::string_view host) {
  std::string out;
  for (std::size_t i = 0; i < host.size();) {
    char32_t c = 0;
    std::size_t len = platform::utf8_decode(host.substr(i), c);
    // Besides the ASCII control characters and DEL this takes in U+0080 to U+009F, which are valid
    // UTF-8 but are control characters too.
    const bool control = c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0);
    if (len == 0 || control) {
      // A length of 0 means no character could be decoded. Taking one byte then keeps the loop
      // moving and lets decoding resume at the next byte: a stray 0x83 becomes "%83", while the
      // valid U+0085 is taken whole as "%C2%85".
      const std::size_t n = len == 0 ? 1 : len;
      for (std::size_t k = 0; k < n; ++k) {
        std::array<char, 4> buf{};
        // The cast matters where char is signed: without it 0x83 would widen to FFFFFF83, and the
        // four-byte buffer would cut that to "%FF".
        std::snprintf(buf.data(), buf.size(), "%%%02X", static_cast<unsigned char>(host[i + k]));
        out += buf.data();
      }
      i += n;
    } else {
      out += percent_escaped(host.substr(i, len), ":,");
      i += len;
    }
  }
  return out;
}

std::string markdown_escaped(std::string_view text) {
  // What can begin markup within a line, or end a table cell: the rest of
  // the punctuation only does so at the start of a line, where no text of
  // this program's Markdown stands.
  constexpr std::string_view kMarkup = "\\`*_[]<>|~&";
  std::string out;
  // Going byte by byte is sound for UTF-8, as the bytes of a multibyte character are all 0x80 or
  // above and cannot equal any of these ASCII marks. "a|b_c" becomes "a\|b\_c".
  for (char c : text) {
    if (kMarkup.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

namespace {

bool uri_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// The bytes of a path in a URI: a separator as "/", every byte outside the
// unreserved characters percent-encoded.
std::string uri_path_part(std::string_view path, std::string_view separators) {
  std::string out;
  for (unsigned char c : path) {
    // "/" counts as a separator whatever the caller gives. A backslash becomes "/" only if it is
    // among the separators; otherwise it is part of a name and is written "%5C".
    if (c == '/' || separators.find(static_cast<char>(c)) != std::string_view::npos) {
      out += '/';
    } else if (uri_unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      std::array<char, 4> buf{};
      std::snprintf(buf.data(), buf.size(), "%%%02X", c);
      out += buf.data();
    }
  }
  return out;
}

// A Windows name that begins with a drive, as C:\ or C:/.
bool drive_letter(std::string_view path, std::string_view separators) {
  // A backslash among the separators is what marks Windows names; without it "C:/x" is an ordinary
  // relative path. The size is tested before the bytes are read, and "C:" or "C:x" does not count,
  // since neither is absolute.
  return separators.find('\\') != std::string_view::npos && path.size() >= 3 &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
         separators.find(path[2]) != std::string_view::npos;
}

}  // namespace

std::string uri_of_path(std::string_view path, std::string_view separators) {
  std::string in = without_dot_slash(path);
  if (drive_letter(in, separators)) return "file:///" + in.substr(0, 2) + uri_path_part(in.substr(2), separators);
  // An absolute path brings the third slash itself. In a relative one a colon is encoded, so a
  // file named "file:x" becomes "file%3Ax" and cannot pass for a URI with a scheme, which
  // SarifReporter::location tests for.
  std::string out = in.starts_with('/') ? "file://" : "";
  return out + uri_path_part(in, separators);
}

std::string file_uri_of_directory(std::string_view dir, std::string_view separators) {
  const bool absolute = dir.starts_with('/') || drive_letter(dir, separators);
  // On an empty result SarifReporter::finish leaves out both the base of the relative paths and
  // the working directory.
  if (!absolute) return "";
  std::string uri = uri_of_path(dir, separators);
  if (!uri.ends_with('/')) uri += '/';
  return uri;
}

// The value is compared between runs, so any change to the constants, the order of the parts or
// the separator makes every known finding look new.
std::string line_fingerprint(std::string_view code, std::string_view line_text) {
  // 64-bit FNV-1a over the code, a zero byte and the line's bytes.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto feed = [&](std::string_view bytes) {
    // Bytes are taken as unsigned so that those from 0x80 up do not bring sign bits into the hash.
    // The product wraps at 64 bits, which is defined for unsigned types.
    for (unsigned char c : bytes) {
      h ^= c;
      h *= 0x100000001b3ULL;
    }
  };
  feed(code);
  // The explicit length is needed, as a view made from the literal alone would be empty. The zero
  // byte keeps "E10" with "1x" apart from "E101" with "x".
  feed(std::string_view("\0", 1));
  feed(line_text);
  std::array<char, 20> buf{};
  std::snprintf(buf.data(), buf.size(), "%016llx", static_cast<unsigned long long>(h));
  return buf.data();
}

void TextReporter::file(const FileReport& r) {
  if (!quiet_)
    for (const Finding& f : r.findings) put(out_, finding_line(r.path, f, cs_) + "\n");
  // A file with nothing but warnings gets no summary line, even though its findings are listed
  // above.
  if (r.errors != 0) put(out_, summary_line(r, cs_) + "\n");
}

void GccReporter::file(const FileReport& r) {
  const std::vector<Shown> shown = shown_findings(r);
  if (shown.empty()) return;
  const std::string path = host_out(r.path, cs_);
  for (const Shown& s : shown) {
    std::string line = path;
    // Findings carry no column, so the 1 is a fixed value to complete the form. Without a line
    // both numbers are left out.
    if (s.line > 0) line += ":" + std::to_string(s.line) + ":1";
    line += s.warning ? ": warning: " : ": error: ";
    line += shown_text(s, cs_) + " [" + std::string(s.code) + "]\n";
    put(out_, line);
  }
}


// The parameter file comes already escaped, while host_path, title and text come raw and are
// escaped here. Escaping one of them in the caller as well would turn "%" into "%2525".
void GithubReporter::annotate(bool warning, const std::string& file, const std::string& host_path, int line,
                              std::string_view code, const std::string& title, const std::string& text) {
  std::string cmd = warning ? "::warning file=" : "::error file=";
  cmd += file;
  if (line > 0) cmd += ",line=" + std::to_string(line);
  cmd += ",title=" + github_property(title) + "::" + github_message(text) + "\n";
  put(out_, cmd);
  // The finding is counted before its row is considered, so the totals in finish() include the
  // rows left out.
  ++(warning ? warnings_ : errors_);
  if (summary_.empty()) return;
  // A step summary holds at most 1 MiB; the rows stop short of it.
  constexpr std::size_t kRowsLimit = 1000 * 1000;
  std::string row = "| " + markdown_escaped(host_out(host_path, Charset::Utf8)) + " | " +
                    (line > 0 ? std::to_string(line) : std::string()) + " | " + std::string(code) + " | " +
                    (warning ? "warning" : "error") + " | " + markdown_escaped(text) + " |\n";
  // The limit leaves 48,576 bytes of the 1 MiB for the heading and the closing lines. A row that
  // does not fit is skipped alone; a shorter one after it may still be added.
  if (rows_.size() + row.size() > kRowsLimit)
    ++left_out_;
  else
    rows_ += row;
}

void GithubReporter::file(const FileReport& r) {
  const std::string host_path = without_dot_slash(r.path);
  const std::string file = github_file_property(host_path);
  for (const Shown& s : shown_findings(r))
    annotate(s.warning, file, host_path, s.line, s.code, std::string(s.code), shown_text(s, Charset::Utf8));
  // A file that could not be read is annotated too, so the run's summary
  // shows it.
  for (const Message& m : r.messages)
    annotate(false, file, host_path, 0, "", "eck-lint", host_out(m.text, Charset::Utf8));
  if (!r.readable && r.messages.empty()) annotate(false, file, host_path, 0, "", "eck-lint", "cannot be read");
}

void GithubReporter::finish() {
  auto count = [](int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
  const std::string counts = count(errors_, "error", "errors") + " and " + count(warnings_, "warning", "warnings");
  // Each kind has its own limit: 10 errors with 10 warnings bring no notice, 11 errors do.
  if (errors_ > kGithubShown || warnings_ > kGithubShown) {
    put(out_, "::notice title=eck-lint::" +
                  github_message("eck-lint found " + counts + "; GitHub shows " + std::to_string(kGithubShown) +
                                 " of each in a step, " +
                                 (summary_.empty() ? std::string("eck-lint --format=gcc lists them all")
                                                   : std::string("the step summary lists them all"))) +
                  "\n");
  }
  if (summary_.empty()) return;
  std::string text = "### eck-lint: " + counts + "\n\n";
  // A run without findings still adds its heading with the zero counts, but no empty table.
  if (errors_ + warnings_ > 0) {
    text += "| File | Line | Code | Severity | Text |\n| --- | ---: | --- | --- | --- |\n" + rows_;
    if (left_out_ > 0)
      text += "\n" + count(left_out_, "more finding is", "more findings are") +
              " not listed: a step summary holds at most 1 MiB.\n";
  }
  text += "\n";
  // The runner's summary file gathers what every command of the step adds.
  int error = 0;
  // Opening for append keeps what is already in the file, and binary mode keeps the line ends as
  // they are.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(summary_.c_str(), "ab"), &std::fclose);
  if (!f) {
    error = errno;
  } else {
    if (std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) error = errno ? errno : EIO;
    // Buffered bytes may fail to reach the disk only at closing, so the result counts. release()
    // gives up ownership first, or the deleter would close the file twice. An earlier write error
    // is kept, and EIO stands in where errno is 0 so that a failure cannot look like success.
    if (std::fclose(f.release()) != 0 && error == 0) error = errno ? errno : EIO;
  }
  if (error != 0)
    summary_error_ = platform::fill(_("cannot write the step summary %s: %s"),
                                    {host_out(summary_, Charset::Utf8), platform::reason_text(error)});
}

void JsonReporter::begin() {
  // Both file() and finish() call this, so the opening is written once, and a run without files
  // still yields a complete object.
  if (begun_) return;
  begun_ = true;
  put(out_, "{\"program\": \"eck-lint\", \"version\": " + json_from_host(version_) + ", \"files\": [");
}

void JsonReporter::file(const FileReport& r) {
  begin();
  const std::vector<Shown> shown = shown_findings(r);
  // The comma goes before each later entry, since nothing here tells which file will be the last.
  std::string s = first_ ? "\n" : ",\n";
  first_ = false;
  s += "  {\"path\": " + json_from_host(r.path);
  s += ", \"readable\": " + json_bool(r.readable);
  s += ", \"errors\": " + std::to_string(r.errors);
  s += ", \"line\": " + std::to_string(r.line);
  s += ", \"interrupted\": " + json_bool(r.interrupted);
  // r.warnings does not include the UTF-8 warning, so it is added to match the findings listed
  // below.
  s += ", \"warnings\": " + std::to_string(r.warnings + (r.warns_utf8() ? 1 : 0));
  s += ", \"not_shift_jis\": " + json_bool(r.not_shift_jis);
  s += ", \"log\": " + (r.log ? json_from_host(*r.log) : std::string("null"));
  s += ", \"messages\": [";
  for (std::size_t i = 0; i < r.messages.size(); ++i) s += (i ? ", " : "") + json_from_host(r.messages[i].text);
  s += "], \"findings\": [";
  // The findings of the check keep their log texts; the warning about
  // UTF-8 is the program's own text and about the whole file.
  const std::size_t own = r.warns_utf8() ? 1 : 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Shown& sh = shown[i];
    s += i ? ",\n    " : "\n    ";
    if (i < own) {
      s += "{\"line\": null, \"text\": " + json_from_host(sh.text);
    } else {
      const Finding& f = r.findings[i - own];
      s += "{\"line\": " + (f.line > 0 ? std::to_string(f.line) : std::string("null"));
      // This is the finding's own text, not sh.text, which carries the mark for unreached
      // findings; here the "reached" field says it instead.
      s += ", \"text\": " + json_from_shift_jis(f.text);
      // The whole-file view's findings that eck's own check does not reach.
      if (!f.reached) s += ", \"reached\": false";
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
  // An unreadable path adds to this one count and to no other, so "files checked" leaves it out.
  if (!r.readable) {
    ++unreadable;
    return;
  }
  ++files;
  if (r.errors != 0) ++with_errors;
  errors += r.errors;
  warnings += r.warnings + (r.warns_utf8() ? 1 : 0);
}

std::string RunCounts::line() const {
  auto count = [](const char* form, int n) { return platform::fill(form, {std::to_string(n)}); };
  auto many = [](int n) { return static_cast<unsigned long>(n); };
  // Translators: what parts the counts of the run's summary line.
  const std::string comma = _(", ");
  // Each phrase chooses its plural form by its own number, as in "eck-lint: 3 files checked, 1
  // with errors, 2 errors, 0 warnings".
  std::string s = "eck-lint: " +
                  count(platform::translate_plural("%s file checked", "%s files checked", many(files)), files) +
                  comma + count(_("%s with errors"), with_errors) + comma +
                  count(platform::translate_plural("%s error", "%s errors", many(errors)), errors) + comma +
                  count(platform::translate_plural("%s warning", "%s warnings", many(warnings)), warnings);
  // The other counts are shown even at zero; this one appears only when a path was not checked.
  if (unreadable > 0)
    s += comma +
         count(platform::translate_plural("%s path not checked", "%s paths not checked", many(unreadable)), unreadable);
  return s + "\n";
}

}  // namespace lint
