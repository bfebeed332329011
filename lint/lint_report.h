// The findings of eck-lint as lines of text or as one JSON document.
#pragma once

#include <cstdio>
#include <string>

#include "lint/lint_check.h"
#include "lint/lint_text.h"

namespace lint {

class Reporter {
 public:
  virtual ~Reporter() = default;
  virtual void file(const FileReport& report) = 0;
  virtual void finish() {}
};

// PATH:LINE: TEXT for a finding on a line, PATH: TEXT for one about the
// whole file, then a summary line for a file with errors; quiet keeps only
// the summaries.
class TextReporter : public Reporter {
 public:
  TextReporter(std::FILE* out, Charset cs, bool quiet) : out_(out), cs_(cs), quiet_(quiet) {}
  void file(const FileReport& report) override;

 private:
  std::FILE* out_;
  Charset cs_;
  bool quiet_;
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

// One finding as a line of text, without its line end.
std::string finding_line(const std::string& path, const Finding& f, Charset cs);
// The summary of a file with errors, without its line end.
std::string summary_line(const FileReport& report, Charset cs);
// What goes to the standard error stream for a file: messages, the encoding
// warning, the report that it could not be read. Each line ends with a line end.
std::string error_lines(const FileReport& report, Charset cs);

}  // namespace lint
