// SPDX-License-Identifier: MIT
// eck-edit: the data file and its log in the user's own editor, shown in the
// terminal's character set and saved back in Shift-JIS.

#include <clocale>
#include <cstdio>
#include <string>

#include "edit/edit_editor.h"
#include "edit/edit_session.h"
#include "platform/command_line.h"
#include "platform/edit_host.h"
#include "platform/host_services.h"
#include "platform/text_out.h"

namespace {

constexpr const char* kUsage =
    "Usage: eck-edit DATAFILE [LOGFILE...]\n"
    "Opens a Shift-JIS data file (and its error log) in your own editor, in\n"
    "your terminal's character set, and saves what you change back in\n"
    "Shift-JIS. eck starts it when eck.sys names it, for instance: 0 0 eck-edit\n"
    "\n"
    "The editor is the one VISUAL names, else the one EDITOR names, else vi\n"
    "(notepad.exe on Windows). A setting with arguments is run by the shell,\n"
    "the files after it (on Windows it is split as a command line is, and\n"
    "no shell or batch file runs):\n"
    "  export EDITOR=nano\n"
    "  export VISUAL='code --wait'     (an editor that returns at once needs\n"
    "                                  its wait option)\n"
    "vim (and vi where it is vim) gets both files at once in split windows (-O).\n"
    "\n"
    "The editor works on copies in a private directory of the temporary\n"
    "directory (TMPDIR, else /tmp; on Windows the user's own; a hidden one\n"
    "beside the data file where that has too little room) under the files'\n"
    "own names. Once it has ended with status 0, each copy you changed is\n"
    "written back to its file (unless the copies' disk is full: the editor may\n"
    "have cut it); lines you left alone keep their bytes exactly,\n"
    "as do the file's line ends and an end mark (0x1A) with what follows it.\n"
    "A character that Shift-JIS\n"
    "lacks (an emoji, for instance) writes nothing: eck-edit names the line\n"
    "and asks whether to edit again or to leave the file as it was, and keeps\n"
    "your copy. A data file reached through a symbolic link is written at the\n"
    "link's target; one with other hard links is written in place, after its\n"
    "old text is kept beside it until the new text is all written. In a\n"
    "Shift-JIS terminal the editor gets the files themselves.\n"
    "\n"
    "Exit status: 0 when every change was written (or there was none), 1 when\n"
    "the editor failed or a file was not written, 2 when a file could not be\n"
    "read or on a usage error.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "See eck-edit(1).\n";

}  // namespace

int main(int argc, char** argv) {
  platform::HostArgv args(argc, argv);
  const platform::CommandLine line =
      platform::read_command_line(args.argc(), args.argv(), "eck-edit", kUsage, ECK_VERSION);
  if (line.done) return line.status;
  const int first = line.first;
  if (first >= args.argc()) {
    platform::write_text(stderr, "eck-edit: no file to edit\nTry 'eck-edit --help' for more information.\n");
    return 2;
  }

  std::setlocale(LC_ALL, "");
  edit::Session session;
  session.files.assign(args.argv() + first, args.argv() + args.argc());
  const std::string visual = platform::edit_host::environment("VISUAL");
  const std::string editor = platform::edit_host::environment("EDITOR");
  session.editor = edit::editor_setting(visual.c_str(), editor.c_str());
  session.path = platform::edit_host::environment("PATH");
  session.temp_base = platform::edit_host::temp_base();
  session.shift_jis_terminal = edit::is_shift_jis_charset(platform::edit_host::terminal_charset());
  session.wait_after_trouble = platform::edit_host::interactive();
  platform::edit_host::prepare_run();
  return edit::run_session(session);
}
