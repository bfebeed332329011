// SPDX-License-Identifier: MIT
#include <unistd.h>

#include <cerrno>

#include "platform/host_services.h"
#include "platform/posix/terminal_mode.h"

namespace platform {

namespace {

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      return;  // nowhere left to report a failing standard error stream
    }
  }
}

using terminal_mode::EndingSignalsBlocked;

}  // namespace

void HostErrorStream::write(std::string_view text) {
  if (held_) {
    // An ending signal landing in the middle of the append would let release_from_signal_handler
    // read a string whose buffer is being replaced.
    EndingSignalsBlocked blocked;
    kept_.append(text);
  } else {
    write_all(STDERR_FILENO, text);
  }
}

// Clears held_ before writing, so a second call writes nothing, and leaves kept_ as it is, since
// changing the string here could free memory inside a handler.
void HostErrorStream::release_from_signal_handler() {
  if (!held_) return;
  held_ = false;
  write_all(STDERR_FILENO, kept_);
}

void HostErrorStream::hold(bool on) {
  if (on) {
    held_ = true;
  } else {
    release();
  }
}

void HostErrorStream::release() {
  std::string kept;
  {
    // The flag and the text change together under the block; the write, which may wait on the
    // terminal, comes after it.
    EndingSignalsBlocked blocked;
    held_ = false;
    kept.swap(kept_);
  }
  write_all(STDERR_FILENO, kept);
}

HostErrorStream& host_errors() {
  static HostErrorStream errors;
  return errors;
}

}  // namespace platform
