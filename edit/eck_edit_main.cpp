// eck-edit: the data file and its log in the user's own editor, shown in the
// terminal's character set and saved back in Shift-JIS.

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "edit/edit_editor.h"
#include "edit/edit_session.h"
#include "platform/command_line.h"
#include "platform/host/terminal_mode.h"
#include "platform/safe_write.h"

namespace {

constexpr const char* kUsage =
    "Usage: eck-edit DATAFILE [LOGFILE...]\n"
    "Opens a Shift-JIS data file (and its error log) in your own editor, in\n"
    "your terminal's character set, and saves what you change back in\n"
    "Shift-JIS. eck starts it when eck.sys names it, for instance: 0 0 eck-edit\n"
    "\n"
    "The editor is the one VISUAL names, else the one EDITOR names, else vi.\n"
    "A setting with arguments is run by the shell, the files after it:\n"
    "  export EDITOR=nano\n"
    "  export VISUAL='code --wait'     (an editor that returns at once needs\n"
    "                                  its wait option)\n"
    "vim (and vi where it is vim) gets both files at once in split windows (-O).\n"
    "\n"
    "The editor works on copies in a private directory of the temporary\n"
    "directory (TMPDIR, else /tmp) under the files' own names. Once it has\n"
    "ended with status 0, each copy you changed is written back to its file;\n"
    "lines you left alone keep their bytes exactly, as do the file's line ends\n"
    "and an end mark (0x1A) with what follows it. A character that Shift-JIS\n"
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
  const platform::CommandLine line = platform::read_command_line(argc, argv, "eck-edit", kUsage, ECK_VERSION);
  if (line.done) return line.status;
  const int first = line.first;
  if (first >= argc) {
    std::fputs("eck-edit: no file to edit\nTry 'eck-edit --help' for more information.\n", stderr);
    return 2;
  }

  std::setlocale(LC_ALL, "");
  edit::Session session;
  session.files.assign(argv + first, argv + argc);
  session.editor = edit::editor_setting(std::getenv("VISUAL"), std::getenv("EDITOR"));
  const char* path = std::getenv("PATH");
  session.path = path ? path : "";
  const char* tmp = std::getenv("TMPDIR");
  session.temp_base = tmp && *tmp ? tmp : "/tmp";
  session.shift_jis_terminal = edit::is_shift_jis_charset(nl_langinfo(CODESET));
  session.wait_after_trouble = isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
  // A file too large for the process's limit fails its write and is said,
  // instead of ending the run half done.
  platform::let_writes_fail_past_size_limit();
  // eck passes the signal that ends it on to eck-edit; eck-edit passes it on
  // to the user's editor and ends only after it, so no editor is left
  // running on the terminal: an editor that does not end on the signal is
  // killed in half the time eck waits for eck-edit. The working copies stay
  // where they are, with whatever the editor saved in them.
  platform::terminal_mode::prepare({}, {});
  platform::terminal_mode::set_child_grace(platform::terminal_mode::kChildGraceMs / 2);
  return edit::run_session(session);
}
