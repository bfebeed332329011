// SPDX-License-Identifier: MIT
// One run of eck-edit: working copies of the files in the terminal's
// character set, the user's editor on them, and the changed copies written
// back to their files in Shift-JIS.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace edit {

struct Session {
  // The files: the data file first, then its companions (the log, when eck
  // starts the editor). A data file reached through a symbolic link is
  // written at the link's target; every other file only at its own name.
  std::vector<std::string> files;
  std::string editor;         // the editor setting (see edit_editor.h)
  std::string path;           // PATH, to tell vi from vim
  std::string temp_base;      // where the private directory of copies goes
  bool shift_jis_terminal = false;
  std::FILE* answers = stdin;  // the answer to "What now?"
  std::FILE* talk = stderr;    // messages and the question
  // Whether a run that did not write everything waits for RETURN before it
  // ends: the messages, and the paths of the kept copies, would otherwise go
  // at once under the screen of the program that started the editor.
  bool wait_after_trouble = false;
};

// What makes a new data file from UTF-8 text (--new, --convert): whether an
// existing data file may be written over, and whether every line end
// becomes CR LF.
struct MakeOptions {
  bool force = false;
  bool crlf = false;
};

// A new data file (the session's first file) from the user's editor, which
// is given a short example drill in the terminal's character set. Nothing is
// written unless every character has a Shift-JIS form (the user is asked
// again, as after an edit) and the editor ended well. 0 when the file was
// made; 1 when it was not (the edited copy kept and named); 2 when no copy
// could be made.
int new_data_file(const Session& session, const MakeOptions& options);

// The data file target from the UTF-8 text in the file text, exactly or not
// at all: each character without a Shift-JIS form is named with its line and
// column, and nothing is written. 0 when the file was made, 1 when not, 2
// when the text could not be read.
int convert_file(const Session& session, const std::string& text, const std::string& target,
                 const MakeOptions& options);

// Runs the session. 0 when the editor ended well and every changed copy was
// written back (or none changed); 1 when the editor failed or a file was
// not written; 2 when a file could not be read or no copy could be made.
int run_session(const Session& session);

// True for the names a locale gives Shift-JIS by (SHIFT_JIS, SJIS, CP932).
bool is_shift_jis_charset(std::string_view codeset);

}  // namespace edit
