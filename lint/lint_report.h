// SPDX-License-Identifier: MIT
// The findings of eck-lint in each of its formats.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lint/lint_check.h"
#include "lint/lint_codes.h"
#include "lint/lint_text.h"

namespace lint {

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void file(const FileReport& report) = 0;
  virtual void finish() {}
  // Whether the warning about a file in UTF-8 is among the findings of
  // this format; where it is not, it goes to the standard error stream.
  virtual bool shows_utf8_warning() const { return true; }
  // Empty, or what finish() could not write besides the report, for the
  // user: UTF-8, in the messages' language.
  virtual std::string finish_error() const { return ""; }
};

// PATH:LINE: TEXT for a finding on a line, PATH: TEXT for one about the
// whole file, then a summary line for a file with errors; quiet keeps only
// the summaries. The texts are the log's, byte for byte.
class TextReporter : public Reporter {
 public:
  TextReporter(std::FILE* out, Charset cs, bool quiet) : out_(out), cs_(cs), quiet_(quiet) {}
  void file(const FileReport& report) override;
  bool shows_utf8_warning() const override { return false; }

 private:
  std::FILE* out_;
  Charset cs_;
  bool quiet_;
};

// PATH:LINE:1: error: TEXT [CODE], the form compilers write and editors read.
class GccReporter : public Reporter {
 public:
  GccReporter(std::FILE* out, Charset cs) : out_(out), cs_(cs) {}
  void file(const FileReport& report) override;

 private:
  std::FILE* out_;
  Charset cs_;
};

// The workflow commands a CI runner turns into annotations of the files.
// The runner shows only the first kGithubShown errors and as many warnings
// of a step; when there are more, one notice says how many. With the name
// of the step summary (the runner's GITHUB_STEP_SUMMARY), a table of every
// finding is added to it at the end.
class GithubReporter : public Reporter {
 public:
  static constexpr int kGithubShown = 10;
  explicit GithubReporter(std::FILE* out, std::string summary = "") : out_(out), summary_(std::move(summary)) {}
  void file(const FileReport& report) override;
  void finish() override;
  std::string finish_error() const override { return summary_error_; }

 private:
  void annotate(bool warning, const std::string& file, const std::string& host_path, int line,
                std::string_view code, const std::string& title, const std::string& text);
  std::FILE* out_;
  std::string summary_;
  std::string rows_;  // the table's rows, Markdown
  int errors_ = 0;
  int warnings_ = 0;
  int left_out_ = 0;  // rows beyond what a summary may hold
  std::string summary_error_;
};

class JsonReporter : public Reporter {
 public:
  JsonReporter(std::FILE* out, std::string version) : out_(out), version_(std::move(version)) {}
  void file(const FileReport& report) override;
  void finish() override;

 private:
  void begin();
  std::FILE* out_;
  std::string version_;
  bool begun_ = false;
  bool first_ = true;
};

// One SARIF 2.1.0 log, written whole at the end. Given the working
// directory (a host name; separators: the bytes that part its names), the
// log names it as the run's and as the base of the relative paths, and an
// absolute path below it is given relative to it.
class SarifReporter : public Reporter {
 public:
  SarifReporter(std::FILE* out, std::string version, std::string working_dir = "",
                std::string separators = "/")
      : out_(out), version_(std::move(version)), dir_(std::move(working_dir)), separators_(std::move(separators)) {}
  void file(const FileReport& report) override;
  void finish() override;

 private:
  std::string location(const std::string& path, int line, std::string_view line_text) const;
  std::FILE* out_;
  std::string version_;
  std::string dir_;
  std::string separators_;
  std::string results_;
  std::string notices_;
  bool all_read_ = true;
};

// A finding as the formats for tools give it.
struct Shown {
  const Rule* rule;  // nullptr for a finding of no known kind
  std::string_view code;
  bool warning;
  int line;           // 0: none fits
  std::string text;   // Shift-JIS bytes, or the host's bytes when host_text
  bool host_text;
};

// The findings of a file for the formats for tools: the warning about a
// file in UTF-8 first, then those of the check in order.
std::vector<Shown> shown_findings(const FileReport& report);

// What follows the text of a finding of the whole-file view that the check
// as eck runs it would not have reached yet: empty for every other.
std::string unreached_mark(const Finding& f);

// One finding as a line of text, without its line end.
std::string finding_line(const std::string& path, const Finding& f, Charset cs);
// The summary of a file with errors, without its line end.
std::string summary_line(const FileReport& report, Charset cs);
// What goes to the standard error stream for a file: messages, the warning
// about UTF-8 when the format does not show it, the report that it could
// not be read. Each line ends with a line end.
std::string error_lines(const FileReport& report, Charset cs, bool with_utf8_warning);

// The escapes of the workflow commands: in a message %, CR and LF; in a
// property also ":" and ",".
std::string github_message(std::string_view text);
std::string github_property(std::string_view text);
// A host name for the file property: escaped as github_property does, and
// every other byte the runner's UTF-8 reading would lose or that is a
// control character percent-encoded too, so that the runner's name is the
// real one or, where no text can hold it, its percent-encoded form.
std::string github_file_property(std::string_view host_bytes);

// Markdown that shows text as it is within a line of a paragraph or in a
// table cell: every character that can begin markup there, or end the
// cell, escaped.
std::string markdown_escaped(std::string_view utf8);

// A relative URI reference for a path: its spelling of the current
// directory ("./", ".//", "././") taken off, every byte outside
// the unreserved characters and "/" percent-encoded, so that no byte of the
// name is lost.
std::string uri_of_path(std::string_view path, std::string_view separators = "/");

// The file URI of a directory given as an absolute host name, ending in "/";
// empty for a name that is not absolute.
std::string file_uri_of_directory(std::string_view dir, std::string_view separators = "/");

// What tells one SARIF result from another across runs: the finding's code
// and the text of its line, hashed; the same finding on the same line text
// has the same value wherever the line has moved.
std::string line_fingerprint(std::string_view code, std::string_view line_text);

// The counts of a whole run, for its closing summary.
struct RunCounts {
  int files = 0;
  int with_errors = 0;
  int unreadable = 0;  // paths that could not be read or held no data file
  int errors = 0;
  int warnings = 0;
  void add(const FileReport& report);
  // The summary line, with its line end.
  std::string line() const;
};

}  // namespace lint
