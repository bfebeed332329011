// The one process-wide set of platform services. main installs the host's;
// tests install doubles. The system's code never names a concrete service.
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

Services& services();

// Installs a set of services for its lifetime and puts the earlier set back
// afterwards.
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
