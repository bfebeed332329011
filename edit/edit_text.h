// SPDX-License-Identifier: MIT
// A data file's bytes as the lines of its working copy, and the edited copy
// back as the file's bytes. The copy is UTF-8 text; what goes back to the
// file is Shift-JIS (code page 932), and every line the user left alone
// keeps its own bytes, whatever its text would convert to.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace edit {

// A file taken apart by lines. The text mode of the checker ends a file at
// its first 0x1A byte; that byte and everything after it are kept aside
// whole and never shown.
struct FileLines {
  std::vector<std::string> lines;  // each line's bytes, without its line end
  std::vector<std::string> ends;   // each line's end: "\r\n", "\n", or "" for a last line without one
  std::string tail;                // the 0x1A end mark and what follows it
  std::string new_line_end;        // the end a line the user adds gets: the file's usual one
};

FileLines split_lines(std::string_view bytes);

// The text of a line for the copy: each Shift-JIS character as UTF-8, and
// U+FFFD for each byte that begins no character.
std::string line_text(std::string_view sjis);

// The working copy: every line's text, each with the file's usual line end,
// and a last line without one kept so.
std::string copy_text(const FileLines& file);

// A character of the edited copy that has no Shift-JIS form.
struct Unwritable {
  std::size_t line = 0;  // counted from 1, as the editor counts them
  std::string what;      // the character and its code point, for the user
};

struct Merged {
  std::string bytes;                 // the file's new bytes, when problems is empty
  std::vector<Unwritable> problems;  // one per line that cannot be written
  // With problems: the new bytes of every other change, each line that
  // cannot be written keeping the old bytes of the line it took the place
  // of (a new line that took the place of none is left out).
  std::string others;
};

// The file's new bytes from the edited copy. The lines of the copy are
// matched to the file's by a line diff: a line with its text unchanged takes
// its old bytes and its old line end; a new or changed line is converted and
// ends as the file's lines usually do. The file's last line keeps having a
// line end, or not having one, as before, and the 0x1A tail comes last. A
// byte-order mark at the head of the copy (which some editors add when they
// save UTF-8) is dropped: Shift-JIS has no such character.
Merged merge_edit(const FileLines& file, std::string_view edited);

// A character of a UTF-8 text that has no Shift-JIS form, where it stands.
struct Unconvertible {
  std::size_t line = 0;    // counted from 1
  std::size_t column = 0;  // in characters, counted from 1
  std::string what;        // the character and its code point, for the user
};

struct Converted {
  std::string bytes;                       // the Shift-JIS text, when problems is empty
  std::vector<Unconvertible> problems;     // every character that has no Shift-JIS form
};

// A whole UTF-8 text as Shift-JIS, exactly or not at all: a byte-order mark
// at its head is dropped, every line keeps its own line end (LF or CR LF),
// or with crlf every line end becomes CR LF; a last line without an end
// stays without one. Any character that has no Shift-JIS form (or bytes
// that are not UTF-8) leaves bytes empty and is named in problems.
Converted convert_text(std::string_view utf8, bool crlf);

}  // namespace edit
