// SPDX-License-Identifier: MIT
// The editor start both hosts share: the program and its arguments are named
// as the system holds them and reach the host by the names of the file
// system the files are in; the terminal is handed over while it runs.
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/services.h"

namespace platform {

namespace {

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
    return status == 0 ? 0 : status < 0 ? -1 : 1;
  }

 private:
  const HostFiles& files_;
};

}  // namespace

Process& host_process() {
  static HostProcess process(host_files());
  return process;
}

}  // namespace platform
