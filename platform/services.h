// SPDX-License-Identifier: MIT
// The set of platform services the system's code runs on. main installs the
// host's; tests install doubles. The system's code never names a concrete
// service.
//
// Each thread has a set of its own, empty until something is installed on
// that thread. eck runs on one thread, so for it this is simply the set. The
// batch checker checks many files at once, one worker thread each, and every
// worker installs its own console, keyboard, error stream and files rooted at
// the data file's directory: the system's code, written for one run on one
// machine, reaches its services from anywhere without being told which check
// it belongs to, so a set per thread keeps the checks apart without changing
// that code.
//
// Who may call it: the platform's free functions (write, pc98key,
// error_write, ...) and the system's code, each on the thread that runs the
// check; the installers (HostSession, the batch checker's runner and tests,
// through ScopedServices) on the thread whose set they fill. A service put in
// one thread's set is used by that thread alone, unless the service itself
// says it may be shared.
#pragma once

#include "platform/console.h"
#include "platform/dirsearch.h"
#include "platform/errstream.h"
#include "platform/filesystem.h"
#include "platform/keyboard.h"
#include "platform/process.h"

namespace platform {

struct Services {
  Console* console = nullptr;
  Keyboard* keyboard = nullptr;
  FileSystem* files = nullptr;
  DirSearch* dirs = nullptr;
  Process* process = nullptr;
  ErrorStream* errors = nullptr;
};

// The calling thread's set.
Services& services();

// Installs a set of services on the calling thread for its lifetime and puts
// the earlier set back afterwards; it must end on the thread it began on.
class ScopedServices {
 public:
  explicit ScopedServices(const Services& next) : saved_(services()) { services() = next; }
  ~ScopedServices() { services() = saved_; }
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services saved_;
};

}  // namespace platform
