// SPDX-License-Identifier: MIT
#include "platform/ending_signals.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/ending_signals_host.h"
#include "platform/windows/console_events.h"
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

// What the program puts back before it ends by an event (the console it
// took over), nullptr for nothing.
std::atomic<void (*)()> g_at_ending{nullptr};

bool ends_by_break(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

// The one handler of the console's control events. It runs on a thread of
// its own that the console starts for the event: it waits for the holds to
// end, then the run ends in one order: the registered files go, the console
// is given back, the output code page is put back, and the process ends.
BOOL WINAPI on_control(DWORD event) {
  if (ends_by_break(event) && windows::child_has_the_console()) return TRUE;
  pending.store(1);
  while (!take_acting()) pause_briefly();
  pending.store(0);
  // A program that took the console over is ended here; any other is ended
  // by the next handler (in the end the default one). Closing the window,
  // logging off and shutting down end the process whatever its handlers
  // say; Ctrl-C and Ctrl-Break may be taken by a handler of the program's
  // that lets it go on, so those leave the files to the program then and
  // let writes go on.
  void (*const ending)() = g_at_ending.load();
  if (ending || event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    remove_registered();
  } else {
    holds.fetch_and(~kActing);
  }
  if (ending) ending();
  windows::restore_output_code_page();
  // ExitProcess runs no atexit handler: what they would do is done above.
  if (ending) ExitProcess(ends_by_break(event) ? windows::kControlCExit : 1);
  return FALSE;
}

std::once_flag g_installed;

}  // namespace

void take_ending_signals() {
  std::call_once(g_installed, [] { SetConsoleCtrlHandler(on_control, TRUE); });
}

}  // namespace held_signals

namespace windows {

namespace {

std::atomic<int> g_children{0};
// When the last program started by this one ended, 0 before any.
std::atomic<ULONGLONG> g_child_ended{0};
constexpr ULONGLONG kChildGraceMs = 500;

// The code page found, 0 while none is to be put back.
std::atomic<UINT> g_saved_output_cp{0};

void restore_at_exit() { restore_output_code_page(); }

}  // namespace

void take_console_events() { held_signals::take_ending_signals(); }

void at_console_ending(void (*action)()) {
  take_console_events();
  held_signals::g_at_ending.store(action);
}

void end_by_console_event(unsigned long event) {
  held_signals::on_control(static_cast<DWORD>(event));
  ExitProcess(held_signals::ends_by_break(static_cast<DWORD>(event)) ? kControlCExit : 1);
}

void use_utf8_output_code_page() {
  DWORD mode = 0;
  const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
                       GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
  const UINT found = console ? GetConsoleOutputCP() : 0;
  if (found == 0 || found == CP_UTF8) return;
  take_console_events();
  static std::once_flag at_exit;
  std::call_once(at_exit, [] { std::atexit(restore_at_exit); });
  g_saved_output_cp.store(found);
  SetConsoleOutputCP(CP_UTF8);
}

void restore_output_code_page() {
  if (const UINT found = g_saved_output_cp.exchange(0); found != 0) SetConsoleOutputCP(found);
}

void child_started() {
  take_console_events();
  ++g_children;
}

void child_ended() {
  g_child_ended.store(GetTickCount64());
  --g_children;
}

bool child_has_the_console() {
  if (g_children.load() > 0) return true;
  const ULONGLONG ended = g_child_ended.load();
  return ended != 0 && GetTickCount64() - ended < kChildGraceMs;
}

}  // namespace windows

HoldEndingSignals::HoldEndingSignals() {
  held_signals::take_ending_signals();
  held_signals::begin_hold();
}

HoldEndingSignals::~HoldEndingSignals() { held_signals::end_hold(); }

}  // namespace platform
