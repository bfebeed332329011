// SPDX-License-Identifier: MIT
// The files a run of eck-lint must never write over: the data files it
// checks, the data file read on standard input, any other data file, and
// its own report. Each refusal is decided before anything is written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lint/lint_check.h"
#include "lint/lint_text.h"
#include "platform/safe_write.h"

namespace lint {

// The host name of each target's log in the target's directory, as the
// check writes it: the names go back to the host by the listing the data
// file's name came from. Empty for a target that is never checked (its
// name is too long).
std::vector<std::string> log_names(const std::vector<Target>& targets);

// The refusal of a run whose logs (logs: log_names of the targets) would be
// written over a file it must keep: a target other than the log's own data
// file (whose own log name the check itself refuses), or the file read on
// standard input. One line for each such log, in the host's text; empty
// when there is none.
std::string log_refusal(const std::vector<Target>& targets, const std::vector<std::string>& logs,
                        const std::optional<platform::FileFacts>& stdin_file, Charset cs);

// Data files of one run that share a log (a.b.eds and a.c.eds in one
// directory share a.log): the log's path and the files' paths, in the
// order they are checked. Only logs with two files or more. logs: the
// log_names of the targets.
struct SharedLog {
  std::string log;
  std::vector<std::string> files;
};
std::vector<SharedLog> shared_logs(const std::vector<Target>& targets, const std::vector<std::string>& logs);

// The notice of a shared log, in the host's text: its files, and the one
// whose findings it holds after the run (the last one checked that wrote
// it; none when no file of it had findings).
std::string shared_log_notice(const SharedLog& shared, const std::string* holder, Charset cs);

// The refusal of a report file: one of the targets, an existing data file
// (a name, or the name a symbolic link leads to, that the data file search
// finds: *.eds in any case), or the file read on standard input. The
// message, in the host's text, or empty when the report may go there.
std::string output_refusal(const std::string& output, const std::vector<Target>& targets,
                           const std::optional<platform::FileFacts>& stdin_file, Charset cs);

}  // namespace lint
