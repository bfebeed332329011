// SPDX-License-Identifier: MIT
// The standard error stream on Windows. The console's control handler runs
// on a thread of its own, so the kept messages are guarded by a lock.
#include <windows.h>

#include <mutex>

#include "platform/host_services.h"
#include "platform/windows/console_text.h"

namespace platform {

namespace {

std::mutex g_kept_lock;

void write_all(std::string_view text) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (windows::is_console(err)) {
    // The same carry as write_text(stderr): a character one of them leaves
    // unfinished is finished by the next write to the stream, whichever.
    windows::write_console(err, windows::standard_carry(STD_ERROR_HANDLE), text);
    return;
  }
  while (!text.empty() && err != INVALID_HANDLE_VALUE && err != nullptr) {
    DWORD done = 0;
    if (!WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) || done == 0)
      return;  // nowhere left to report a failing standard error stream
    text.remove_prefix(done);
  }
}

}  // namespace

void HostErrorStream::write(std::string_view text) {
  std::unique_lock<std::mutex> lock(g_kept_lock);
  if (held_) {
    kept_.append(text);
  } else {
    lock.unlock();
    write_all(text);
  }
}

void HostErrorStream::hold(bool on) {
  if (on) {
    std::lock_guard<std::mutex> lock(g_kept_lock);
    held_ = true;
  } else {
    release();
  }
}

void HostErrorStream::release() {
  std::string kept;
  {
    std::lock_guard<std::mutex> lock(g_kept_lock);
    held_ = false;
    kept.swap(kept_);
  }
  write_all(kept);
}

void HostErrorStream::release_from_signal_handler() { release(); }

HostErrorStream& host_errors() {
  static HostErrorStream errors;
  return errors;
}

}  // namespace platform
