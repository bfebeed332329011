// SPDX-License-Identifier: MIT
// The editor start both hosts share: the program and its arguments are named
// as the system holds them and reach the host by the names of the file
// system the files are in; the terminal is handed over while it runs.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/errstream.h"

#include "platform/host_services.h"
#include "platform/services.h"
#include "platform/translate.h"

namespace platform {

namespace {

thread_local RunEnd g_last_run_end;

class HostProcess : public Process {
 public:
  explicit HostProcess(const HostFiles& files) : files_(files) {}

  int spawnlp(std::string_view program, std::span<const std::string> args) override {
    if (program.empty()) return -1;
    const std::string host_program = files_.host_name(program);
    std::vector<std::string> argv_text;
    if (args.empty()) argv_text.push_back(host_program);
    for (std::size_t i = 0; i < args.size(); ++i)
      argv_text.push_back(i == 0 ? files_.host_name(args[i]) : as_file_argument(files_.host_name(args[i])));

    Console* console = services().console;
    if (console) console->suspend();
    // The editor (eck-edit, or the user's editor itself) in a group of its
    // own, ended whole once it has ended.
    const int status = run_and_wait(host_program, argv_text, true);
    if (console) console->resume();
    // The screen says only that the editor could not be used; the standard
    // error stream, shown after the run, says why: on Windows, a batch file
    // the name led to is named, with the program to name instead.
    if (status != 0) {
      const std::string why = status < 0 ? why_not_started(host_program, "the editor in eck.sys") : std::string();
      error_write("eck: " +
                  (why.empty() ? run_end_note(host_program, last_run_end())
                               : fill(local_text(_("the editor '%s' could not be started: %s")), {host_program, why})) +
                  "\n");
    }
    return status == 0 ? 0 : status < 0 ? -1 : 1;
  }

 private:
  const HostFiles& files_;
};

}  // namespace

RunEnd last_run_end() { return g_last_run_end; }
void set_last_run_end(const RunEnd& end) { g_last_run_end = end; }

std::string run_end_note(std::string_view program, const RunEnd& end) {
  std::string name;
  for (const char c : program) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      name += hex;
    } else {
      name += c;
    }
  }
  const char* form = nullptr;
  std::string detail;
  if (end.start_error == ENOENT) {
    form = _("the editor '%s' could not be started: it was found neither along PATH nor beside this program");
  } else if (end.start_error != 0) {
    form = _("the editor '%s' could not be started: %s");
    detail = local_reason(end.start_error);
  } else if (end.signal != 0) {
    form = _("the editor '%s' was ended by signal %s");
    detail = std::to_string(end.signal);
  } else {
    form = _("the editor '%s' ended with status %s");
    detail = std::to_string(end.status);
  }
  return fill(local_text(form), {name, detail});
}

Process& host_process() {
  static HostProcess process(host_files());
  return process;
}

}  // namespace platform
