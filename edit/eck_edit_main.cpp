// SPDX-License-Identifier: MIT
// eck-edit: the data file and its log in the user's own editor, shown in the
// terminal's character set and saved back in Shift-JIS.

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "edit/edit_editor.h"
#include "edit/edit_session.h"
#include "platform/command_line.h"
#include "platform/edit_host.h"
#include "platform/host_services.h"
#include "platform/text_out.h"
#include "platform/translate.h"

namespace {

// Turns the command line into an edit::Session and hands it to one of three session calls, whose
// result becomes the exit status. A first word of --new or --convert goes to make_data_file, which
// reads its own options; any other command line goes through the shared reader and ends in
// run_session. Both paths set the locale, fill the session from its surroundings and the named
// files, and call prepare_run last before the work starts.
constexpr const char* kUsageBeforeExamples = N_(
    "Usage: eck-edit DATAFILE [LOGFILE...]\n"
    "       eck-edit --new [--crlf] [--force] NAME.eds\n"
    "       eck-edit --convert [--crlf] [--force] TEXT NAME.eds\n"
    "Opens a Shift-JIS data file (and its error log) in your own editor, in\n"
    "your terminal's character set, and saves what you change back in\n"
    "Shift-JIS. eck starts it when eck.sys names it, for instance: 0 0 eck-edit\n"
    "\n"
    "The editor is the one VISUAL names, else the one EDITOR names, else vi\n"
    "(notepad.exe on Windows). A setting with arguments is run by the shell,\n"
    "the files after it (on Windows it is split as a command line is, and\n"
    "no shell or batch file runs):\n");
// Then the settings' examples of the host (platform::edit_host), then:
constexpr const char* kUsageAfterExamples = N_(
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
    "When it asks, (w)rite the others writes every other change and keeps the\n"
    "old bytes of the lines that cannot be written.\n"
    "\n"
    "--new opens the editor on a short example drill, in your terminal's\n"
    "character set, and makes NAME.eds of it in Shift-JIS when the editor ends\n"
    "well. --convert makes NAME.eds from a UTF-8 text file. Both write nothing\n"
    "unless every character has a Shift-JIS form: each one that has none is\n"
    "named with its line and column. A byte-order mark is dropped, each line\n"
    "keeps its line end (LF or CR LF); --crlf ends every line with CR LF.\n"
    "An existing NAME.eds is written over only with --force (a symbolic link\n"
    "there: at the ordinary file it leads to).\n"
    "\n"
    "Exit status: 0 when every change was written (or there was none, or you\n"
    "chose to leave the file or to write the others), 1 when the editor failed\n"
    "or a file was not written, 2 when a file could not be read or on a usage\n"
    "error.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "See eck-edit(1).\n");

// Fills the fields that come from the environment and the host; session.files is left to the
// caller. VISUAL and EDITOR are both passed on as read, since editor_setting makes the choice and
// skips an empty one.
void session_surroundings(edit::Session& session) {
  const std::string visual = platform::edit_host::environment("VISUAL");
  const std::string editor = platform::edit_host::environment("EDITOR");
  session.editor = edit::editor_setting(visual.c_str(), editor.c_str());
  session.path = platform::edit_host::environment("PATH");
  session.temp_base = platform::edit_host::temp_base();
  session.shift_jis_terminal = edit::is_shift_jis_charset(platform::edit_host::terminal_charset());
  session.wait_after_trouble = platform::edit_host::interactive();
}

// Returns the usage status, so that a caller can print and leave in one statement. The text in
// what must already be translated and in the local character set, because only the sentence around
// it is converted here.
int usage_error(const std::string& what) {
  platform::write_text(stderr, platform::fill(platform::local_text(
                                                  _("eck-edit: %s\nTry 'eck-edit --help' for more information.\n")),
                                              {what}));
  return 2;
}

// --new NAME.eds, --convert TEXT NAME.eds, with --crlf and --force anywhere
// after the first word (and "--" before names that begin with a dash).
int make_data_file(int argc, char** argv) {
  // main has already checked that argv[1] is there and is one of the two mode words.
  const std::string mode = argv[1];
  edit::MakeOptions options;
  std::vector<std::string> names;
  bool options_end = false;
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    // Only the first "--" is dropped. After it each word is a name, even another "--": --new --
    // -a.eds gives the single name -a.eds.
    if (!options_end && word == "--") {
      options_end = true;
    } else if (!options_end && word == "--force") {
      options.force = true;
    } else if (!options_end && word == "--crlf") {
      options.crlf = true;
    } else if (!options_end && word.size() > 1 && word[0] == '-') {
      // A lone "-" is too short for this test and counts as a name.
      return usage_error(platform::fill(platform::local_text(_("unknown option '%s'")), {word}));
    } else {
      names.push_back(word);
    }
  }
  // The mode can only be --new or --convert here, so whatever is not --new needs two names.
  const std::size_t wanted = mode == "--new" ? 1 : 2;
  if (names.size() != wanted)
    return usage_error(platform::local_text(mode == "--new"
                                                ? _("--new takes one name: the data file to make")
                                                : _("--convert takes two names: the UTF-8 text and the data file to make")));
  std::setlocale(LC_ALL, "");
  edit::Session session;
  session_surroundings(session);
  // The file to make is the last name in both modes: names[0] for --new, names[1] for --convert.
  session.files = {names.back()};
  platform::edit_host::prepare_run();
  if (mode == "--new") return edit::new_data_file(session, options);
  // This has to come after session_surroundings, which sets the flag from whether the run is
  // interactive; a conversion overrides that answer.
  session.wait_after_trouble = false;
  return edit::convert_file(session, names[0], names[1], options);
}

}  // namespace

int main(int argc, char** argv) {
  platform::start_translation();
  // The help and every message end their lines in LF alone on every host.
  platform::prepare_standard_streams();
  platform::HostArgv args(argc, argv);
  // Tested before the shared reader runs, and on the first word alone: with --crlf --new a.eds the
  // words go to the shared reader instead, not to make_data_file.
  if (args.argc() > 1 && (std::string_view(args.argv()[1]) == "--new" || std::string_view(args.argv()[1]) == "--convert"))
    return make_data_file(args.argc(), args.argv());
  // Joined from three parts because the examples in the middle depend on the host; the reader
  // below needs the whole text at hand.
  const std::string usage = platform::local_text(_(kUsageBeforeExamples)) +
                            platform::local_text(platform::edit_host::editor_examples()) +
                            platform::local_text(_(kUsageAfterExamples));
  const platform::CommandLine line =
      platform::read_command_line(args.argc(), args.argv(), "eck-edit", usage.c_str(), ECK_VERSION);
  // The reader has dealt with the command line by itself, so its status ends the run before a
  // session is made.
  if (line.done) return line.status;
  const int first = line.first;
  // With no words left after the options, first equals the argument count.
  if (first >= args.argc()) {
    platform::write_text(stderr, platform::local_text(_("eck-edit: no file to edit\nTry 'eck-edit --help' for more information.\n")));
    return 2;
  }

  std::setlocale(LC_ALL, "");
  edit::Session session;
  // Every remaining word is a file, in the order given: for eck-edit a.eds a.log, with first at 1,
  // the session gets a.eds and then a.log.
  session.files.assign(args.argv() + first, args.argv() + args.argc());
  session_surroundings(session);
  platform::edit_host::prepare_run();
  return edit::run_session(session);
}
