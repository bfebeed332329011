// SPDX-License-Identifier: MIT
// Starting the editor on Windows: found along PATH as the system's own
// search finds a program (".exe" implied), else beside this program, started with CreateProcessW on a
// command line that gives it back each argument whole, and waited for with
// the console handed over. Never through cmd.exe: a batch file is refused.
#include <windows.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/services.h"
#include "platform/windows/command_line.h"
#include "platform/windows/console.h"
#include "platform/windows/console_events.h"
#include "platform/windows/environment.h"
#include "platform/windows/errors.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

using windows::widen;

bool is_ordinary_file(const std::wstring& path) {
  const DWORD attrs = GetFileAttributesW(path.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

// The program file a name stands for: along the PATH, and after it beside
// this program (eck-edit.exe unzipped beside eck.exe), but never in the
// current directory, which may be a folder of downloaded files.
std::optional<std::wstring> find_along_path(const std::wstring& program) {
  return windows::find_program(program, windows::environment(L"PATH") + L";" + windows::own_directory(),
                               is_ordinary_file);
}

// A job object that ends every process in it when its handle is closed.
class Job {
 public:
  Job() : h_(CreateJobObjectW(nullptr, nullptr)) {
    if (!h_) return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (!SetInformationJobObject(h_, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      CloseHandle(h_);
      h_ = nullptr;
    }
  }
  ~Job() {
    if (h_) CloseHandle(h_);
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  // Puts a process (started held) into the job; false when it stays out.
  bool take(HANDLE process) const { return h_ && AssignProcessToJobObject(h_, process); }

 private:
  HANDLE h_;
};

}  // namespace

// A name that begins with '-' or '+' would be taken by common editors for an
// option or a command; ".\" in front names the same file.
std::string as_file_argument(std::string host) {
  if (!host.empty() && (host[0] == '-' || host[0] == '+')) host.insert(0, ".\\");
  return host;
}

// A batch file is run by cmd.exe, which would read parts of the file names
// as its own commands. Editors that put one on PATH (VS Code's bin\code.cmd)
// keep their program in the directory above it, which is named instead.
std::string why_not_started(const std::string& program, std::string_view setting) {
  const std::wstring wide_program = widen(program);
  std::optional<std::wstring> batch;
  if (windows::runs_as_batch(wide_program))
    batch = find_along_path(wide_program);
  else if (!find_along_path(wide_program))
    for (const wchar_t* ext : {L".cmd", L".bat"})
      if (!batch) batch = find_along_path(wide_program + ext);
  if (!batch) return {};
  std::string why = windows::narrow(*batch) +
                    " is a batch file, which is not run (cmd.exe would read parts of the file names as commands); "
                    "set " + std::string(setting) + " to the program itself, with the same arguments";
  const std::size_t slash = batch->find_last_of(L"\\/");
  const std::size_t dot = batch->find_last_of(L'.');
  if (slash != std::wstring::npos && slash > 0 && dot != std::wstring::npos && dot > slash) {
    const std::wstring dir = batch->substr(0, slash);
    const std::size_t up = dir.find_last_of(L"\\/");
    const std::wstring stem = batch->substr(slash + 1, dot - slash - 1);
    if (up != std::wstring::npos) {
      for (const std::wstring& beside : {dir.substr(0, up) + L"\\" + stem + L".exe", dir + L"\\" + stem + L".exe"}) {
        if (is_ordinary_file(beside)) return why + ": here \"" + windows::narrow(beside) + "\"";
      }
    }
  }
  return why + " (for VS Code, its Code.exe with --wait)";
}

int run_and_wait(const std::string& program, const std::vector<std::string>& argv_text, bool) {
  if (program.empty()) return -1;
  const std::wstring wide_program = widen(program);
  if (windows::runs_as_batch(wide_program)) {
    set_last_run_end({EACCES, 0, 0});
    return -1;
  }
  const auto found = find_along_path(wide_program);
  if (!found || windows::runs_as_batch(*found)) {
    set_last_run_end({found ? EACCES : ENOENT, 0, 0});
    return -1;
  }

  std::vector<std::wstring> args;
  args.reserve(argv_text.size());
  for (const auto& a : argv_text) args.push_back(widen(a));
  if (args.empty()) args.push_back(wide_program);
  std::wstring line = windows::command_line(args);

  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION child{};
  // The child shares the console; no handle of the checker's is passed on.
  // It starts held, so that it runs only once it is in its job.
  if (!CreateProcessW(found->c_str(), line.data(), nullptr, nullptr, FALSE,
                      CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED, nullptr, nullptr, &start, &child)) {
    set_last_run_end({windows::errno_of(GetLastError()), 0, 0});
    return -1;
  }
  // The program and every process it starts run in a job that ends with
  // this run: what is left of them when the program ends, and all of them
  // when this program is ended however it ends (Ctrl-C, the window closed,
  // killed), so that nothing goes on holding the working copies. A program
  // that starts another on purpose to outlive it (a launcher handing over
  // to an editor's own long-lived process) may still let it break away, as
  // on Linux a process that leaves the group is not ended with it. A job
  // that cannot be made leaves the program running without one.
  const Job job;
  job.take(child.hProcess);
  ResumeThread(child.hThread);
  CloseHandle(child.hThread);
  DWORD status = 1;
  {
    // Ctrl-C and Ctrl-Break meanwhile are the editor's alone.
    windows::ChildRunning running;
    WaitForSingleObject(child.hProcess, INFINITE);
    if (!GetExitCodeProcess(child.hProcess, &status)) status = 1;
  }
  CloseHandle(child.hProcess);
  // An editor ended by Ctrl-C is told as a shell tells one ended by SIGINT.
  if (status == windows::kControlCExit) {
    set_last_run_end({0, 130, 0});
    return 130;
  }
  set_last_run_end({0, static_cast<int>(status & 0x7fffffff), 0});
  return static_cast<int>(status & 0x7fffffff);
}


}  // namespace platform
