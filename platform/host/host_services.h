// The host's implementations of the file, directory, process and error
// services; HostSession installs them, and tests of whole runs on real files
// may install them too.
#pragma once

#include <string>
#include <vector>

#include "platform/dirsearch.h"
#include "platform/errstream.h"
#include "platform/filesystem.h"
#include "platform/process.h"

namespace platform {

FileSystem& host_files();
DirSearch& host_dirs();
Process& host_process();

// Runs program, looked up along PATH, with argv as its whole argument list
// (argv[0] fills the program-name slot) and no shell in between, and waits
// for it; meanwhile the interrupt and quit keys are the program's alone.
// Its exit status; 128 + N when signal N ended it; -1 when it could not be
// started.
int run_and_wait(const std::string& program, const std::vector<std::string>& argv);

// The standard error stream. While held (the screen is up on the terminal
// that standard error also writes to) messages are kept and written when
// released; otherwise they go out at once.
class HostErrorStream : public ErrorStream {
 public:
  void write(std::string_view text) override;
  void hold(bool on);
  void release();  // writes what was kept and stops holding
  // Writes what was kept, for a run that a signal ends: only what is safe
  // in a signal handler. The kept text is changed with those signals
  // blocked, so the handler never sees it half changed.
  void release_from_signal_handler();

 private:
  bool held_ = false;
  std::string kept_;
};
HostErrorStream& host_errors();

}  // namespace platform
