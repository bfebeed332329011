/*
 * Sends messages to standard error at once, or gathers them in kept_ while a hold is on and writes
 * them in their order at release.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/host/host_services.h"

namespace platform {

namespace {

void write_all(int fd, std::string_view text) {
  // One call may take only part of the text, so the loop goes on with the rest.
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return;  // nowhere left to report a failing standard error stream
    }
  }
}

}  // namespace

void HostErrorStream::write(std::string_view text) {
  if (held_) {
    kept_.append(text);
  } else {
    write_all(STDERR_FILENO, text);
  }
}

void HostErrorStream::hold(bool on) {
  if (on) {
    held_ = true;
  } else {
    release();
  }
}

void HostErrorStream::release() {
  held_ = false;
  std::string kept;
  // kept_ is emptied before the write, so a second release repeats nothing.
  kept.swap(kept_);
  write_all(STDERR_FILENO, kept);
}

HostErrorStream& host_errors() {
  static HostErrorStream errors;
  return errors;
}

}  // namespace platform
