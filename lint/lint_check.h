// SPDX-License-Identifier: MIT
// One data file checked as eck checks it, without a screen.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dirsearch.h"
#include "platform/filesystem.h"
#include "platform/name_registry.h"
#include "platform/safe_write.h"

namespace lint {

// A data file to check: where it lies and its name in both forms.
struct Target {
  std::string dir;        // host directory the file lies in ("." for the current one)
  std::string prefix;     // how the user named that directory: "" or ending in "/"
  std::string host_name;  // the file's name in the directory, host bytes
  std::string sys_name;   // the same name as the system holds it
  // The host names of the listing the name was found in (the file alone
  // when it was named by itself): how a name and its log name go back to
  // the host depends on the names beside it.
  std::shared_ptr<const std::vector<std::string>> listing;
  // The registry of that listing, built once and shared by every worker;
  // without one, a worker builds its own from the listing.
  std::shared_ptr<const platform::NameRegistry> names = nullptr;
  std::string path() const { return prefix + host_name; }
};

struct Finding {
  int line = 0;          // 0: about the file as a whole
  std::string text;      // the log text in the system's Shift-JIS bytes, without a line number
  bool warning = false;  // counts no error
  // The line the formats for tools show it at: line, or for a finding about
  // the whole file the line it concerns; 0 when none fits.
  int place = 0;
  // The bytes of the line at place as the check read it (no line end), for
  // the formats that tell one finding from another by its line's text.
  std::string line_text;
  // False for a finding of the whole-file view that the check as eck runs
  // it would not have reached yet: it stops after a failing header pass,
  // a problem count that does not agree, and more than eight errors.
  bool reached = true;
  // A finding about part of its line: where that part begins, in bytes of
  // the line as the check read it, and how many bytes it takes (0: the
  // whole line).
  int column = 0;
  int width = 0;
};

// A message about a file, as the standard error stream and the formats for
// tools give it. text is what the formats carry: host text, in English
// where eck-lint made it (the platform's own messages come as it wrote
// them). A person reads it in the messages' language: made from format, a
// fixed text of this program, with the C library's reason for error in its
// place; a message with neither is shown as its text, and one with a
// reason alone as that reason.
struct Message {
  std::string text;
  const char* format = nullptr;
  std::error_code error{};
};

// A fixed message of this program, marked for the catalog where it is
// written (N_).
Message fixed_message(const char* english);
// The C library's reason for error, alone or in the place of format's %s.
Message reason_message(const std::error_code& error, const char* format = nullptr);
Message reason_message(int error, const char* format = nullptr);

struct FileReport {
  std::string path;
  bool readable = true;  // false: the file, or its directory, could not be read
  int errors = 0;        // the cycle's error count
  int line = 0;          // the line number the end-of-cycle message shows
  bool interrupted = false;
  int warnings = 0;
  std::vector<Finding> findings;
  std::optional<std::string> log;     // the log written, as a path beside the data file
  bool log_failed = false;            // a log was due and could not be written
  bool not_shift_jis = false;         // the bytes look like UTF-8
  bool utf8_ignored = false;          // the warning about it is not reported (--ignore, --select)
  std::vector<Message> messages;      // about the file, for the standard error stream
  // Whether the warning about a file in UTF-8 is reported.
  bool warns_utf8() const { return not_shift_jis && !utf8_ignored; }
};

// The report of a file that was not checked, with the reason.
FileReport unreadable_report(const std::string& path, Message message);

// Installs, on the calling thread, the services a check without a screen
// runs on: a console that keeps nothing, a keyboard that answers every wait
// at once, the host's files and directory search, no child processes, and an
// error stream whose messages check() hands back in its report. Each thread
// that checks files has one runner, made and used on that thread alone.
class Runner {
 public:
  // The host's files, looked up in each target's directory without
  // changing the process's current directory.
  Runner();
  // The same with other files and directory search in place of the host's,
  // which take names as the system holds them.
  Runner(platform::FileSystem& files, platform::DirSearch& dirs);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // A fresh checker object, one check cycle as eck runs it on the file, and
  // the error log beside the file when the cycle found errors and write_log.
  FileReport check(const Target& target, bool write_log);
  // The same with the whole-file view when whole: every pass on every
  // record, each finding marked with whether the check as eck runs it
  // reaches it. The log, when written, is that check's own.
  FileReport check(const Target& target, bool write_log, bool whole);

  // From now on no log is written over this file, the run's report: a log
  // whose name leads there is reported as one that could not be written.
  void keep_logs_off(const platform::FileFacts& report) { report_file_ = report; }

 private:
  // Whether the log of target would be written over the report.
  bool log_over_report(const Target& target) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<const std::vector<std::string>> listing_;  // the one the host's names go by now
  std::shared_ptr<const platform::NameRegistry> names_;      // or the registry they go by
  std::optional<platform::FileFacts> report_file_;
};

}  // namespace lint
