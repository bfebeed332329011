// SPDX-License-Identifier: MIT
// eck: the menu of the data files of the current directory, or the one data
// file named on the command line, checked on the full screen.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"
#include "platform/edit_host.h"
#include "platform/host_session.h"
#include "platform/host_services.h"
#include "platform/text_out.h"
#include "platform/safe_write.h"
#include "platform/translate.h"
#include "src/sn_dat.h"
#include "src/sn_main.h"

namespace {

constexpr const char* kUsage = N_(
    "Usage: eck [FILE]\n"
    "Checks an exercise data file (*.eds, Shift-JIS text) on a full screen of\n"
    "80 x 25 and shows each finding beside its line number. Without FILE, a menu\n"
    "lists the data files of the current directory (the first 15 by name); with\n"
    "FILE, that file is checked at once, as if chosen from the menu of its own\n"
    "directory. After a check with errors the findings go to NAME.log beside the\n"
    "data file, and eck offers to start your editor on the data file and the\n"
    "log; once the editor ends well, the file is checked again.\n"
    "\n"
    "Keys: cursor up/down (or left/right) mark a line, RETURN takes it, ESC\n"
    "takes the last line (in the menu: leave without a check; after a check:\n"
    "the end). Any key answers a key prompt. Ctrl-C ends the run in a choice.\n"
    "\n"
    "eck.sys, in the data file's directory, names the editor after two numbers\n"
    "that are not used:\n"
    "  0 0 eck-edit\n"
    "eck-edit opens the files in your editor (VISUAL or EDITOR, else ");
// Then the host's default editor, then:
constexpr const char* kUsageAfterEditor = N_(
    ")\n"
    "in your terminal's character set and saves them back in Shift-JIS; see\n"
    "eck-edit --help.\n"
    "\n"
    "A data file: line 1 a comment, line 2 the title and the number of\n"
    "problems, line 3 the number of units (1 to 12), then one name line per\n"
    "unit, then five lines per problem: the code line (unit number and answer\n"
    "kind: 0 choice, 1 key-in, 2 sentence), the question, the choices, the\n"
    "answer with its @words, and the explanation. eck(1) says the rest.\n"
    "\n");
// Then what the host's window needs, then:
constexpr const char* kUsageEnd = N_(
    "Exit status: 0 after a run, 2 when FILE cannot be read or on a usage\n"
    "error, another status when no screen can be used.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n");

std::string usage() {
  return platform::local_text(_(kUsage)) + std::string(platform::edit_host::default_editor()) +
         platform::local_text(_(kUsageAfterEditor)) + platform::local_text(platform::screen_needs()) +
         platform::local_text(_(kUsageEnd));
}

// A note of eck's own: translated, in the locale's character set, with its
// places filled by names and reasons as they are.
void say(const char* format, std::initializer_list<std::string_view> texts = {}) {
  platform::write_text(stderr, "eck: " + platform::fill(platform::local_text(format), texts) + "\n");
}

// Why the named file cannot be checked; empty when it can. What it is comes
// first, without opening it: opening a named pipe would wait for a writer.
std::string unreadable(const std::string& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(platform::host_path(path), ec);
  if (ec) return platform::local_reason(ec);
  if (std::filesystem::is_directory(st))
    return platform::local_text(_("it is a directory; 'eck' alone in it shows the menu of its data files"));
  if (!std::filesystem::is_regular_file(st)) return platform::local_text(_("it is not an ordinary file"));
  errno = 0;
  std::ifstream f(platform::host_path(path), std::ios::binary);
  if (!f) return platform::local_reason(errno != 0 ? errno : EACCES);
  return {};
}

}  // namespace

int main(int argc, char** host_argv) {
  platform::start_translation();
  // Each line of a message ends in LF alone on every host, as eck-lint's
  // and eck-edit's do.
  platform::prepare_standard_streams();
  // The arguments as host names (on Windows taken from the UTF-16 command
  // line, which the C runtime's argv would narrow to the ANSI code page).
  platform::HostArgv host_args(argc, host_argv);
  argc = host_args.argc();
  char** argv = host_args.argv();
  // A log beyond the file-size limit fails to be written, and says so,
  // instead of ending the run with the terminal left as it was.
  platform::let_writes_fail_past_size_limit();
  const platform::CommandLine line = platform::read_command_line(argc, argv, "eck", usage().c_str(), ECK_VERSION);
  if (line.done) return line.status;
  const int first = line.first;
  if (argc - first > 1) {
    say(_("one data file at a time\nTry 'eck --help' for more information."));
    return 2;
  }

  std::string dataname;  // the system's name of a file named on the command line
  if (first < argc) {
    const std::string path = argv[first];
    if (const std::string why = unreadable(path); !why.empty()) {
      say(_("cannot check %s: %s"), {path, why});
      return 2;
    }
    // The run goes on in the file's directory, as after the menu there: the
    // log is written beside the file and eck.sys is read there.
    const std::filesystem::path p = platform::host_path(path);
    const std::string base = platform::host_string(p.filename());
    std::error_code ec;
    if (p.has_parent_path()) std::filesystem::current_path(p.parent_path(), ec);
    if (ec) {
      say(_("cannot check %s: %s"), {path, platform::local_reason(ec)});
      return 2;
    }
    const std::vector<std::string> listed =
        platform::host_files().adopt_listing(std::vector<std::string>{base});
    if (listed[0].size() >= eck::kNameSize) {
      say(_("cannot check %s: its name is longer than %s bytes"), {path, std::to_string(eck::kNameSize - 1)});
      return 2;
    }
    dataname = listed[0];
  }
  {
    platform::HostSession host;
    if (!host.ok()) return host.status();
    if (dataname.empty())
      eck::run_checker();
    else
      eck::run_checker_on(dataname);
  }
  // The data files the menu's search found, every one of them.
  const std::size_t found = dataname.empty() ? platform::host_files().found_last() : 0;

  // What the menu could not say, once the screen is gone.
  if (dataname.empty() && found == 0) {
    std::error_code ec;
    say(_("no data file (*.eds) was found in %s"), {platform::host_string(std::filesystem::current_path(ec))});
  } else if (dataname.empty() && found > static_cast<std::size_t>(eck::kMaxDataFiles)) {
    say(_("this directory holds %1$s data files; the menu lists the first %2$s. 'eck FILE' checks any of them."),
        {std::to_string(found), std::to_string(eck::kMaxDataFiles)});
  }
  return 0;
}
