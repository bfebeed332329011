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

// Runs the session. 0 when the editor ended well and every changed copy was
// written back (or none changed); 1 when the editor failed or a file was
// not written; 2 when a file could not be read or no copy could be made.
int run_session(const Session& session);

// True for the names a locale gives Shift-JIS by (SHIFT_JIS, SJIS, CP932).
bool is_shift_jis_charset(std::string_view codeset);

}  // namespace edit
