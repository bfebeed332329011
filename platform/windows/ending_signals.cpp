// SPDX-License-Identifier: MIT
#include "platform/ending_signals.h"

#include <windows.h>

#include <mutex>

#include "platform/ending_signals_host.h"
#include "platform/windows/roots.h"

namespace platform {

namespace held_signals {

void remove_one(int dir, const char* name) {
  const std::wstring path = windows::path_in(dir, name);
  if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
}

void pause_briefly() { Sleep(1); }

// The console's thread acts on the event; a hold that ends first leaves the
// bit to it.
void act_on_pending() { holds.fetch_and(~kActing); }

namespace {

// Runs on a thread of its own that the console starts for the event: it
// waits for the holds to end, then lets the next handler (in the end the
// default, which ends the process) have the event.
BOOL WINAPI on_control(DWORD event) {
  pending.store(1);
  while (!take_acting()) pause_briefly();
  pending.store(0);
  // These end the process whatever its handlers say: the files go, and no
  // write begins again. Ctrl-C and Ctrl-Break may be taken by a handler
  // that lets the program go on (eck's, while an editor it started runs),
  // so those leave the files to the program and let writes go on.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    remove_registered();
  } else {
    holds.fetch_and(~kActing);
  }
  return FALSE;
}

std::once_flag g_installed;

}  // namespace

void take_ending_signals() {
  std::call_once(g_installed, [] { SetConsoleCtrlHandler(on_control, TRUE); });
}

}  // namespace held_signals

HoldEndingSignals::HoldEndingSignals() {
  held_signals::take_ending_signals();
  held_signals::begin_hold();
}

HoldEndingSignals::~HoldEndingSignals() { held_signals::end_hold(); }

}  // namespace platform
