// SPDX-License-Identifier: MIT
// The page's editor in place of the editor program eck starts: the data file
// and its log shown to the user in the page, and the data file written back
// as the editor bridge writes it (every line the user left alone keeps its
// bytes, whatever they are).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/filesystem.h"
#include "platform/process.h"

namespace page {

// Where the user edits: the page's editor, or a test's stand-in.
class EditorView {
 public:
  virtual ~EditorView() = default;
  // Shows the text (UTF-8, lines ended by line feeds) of the data file
  // (named by the system's name), its log and a message (empty for none), and
  // waits for the user: the text saved, or nothing when the user closed the
  // editor without saving.
  virtual std::optional<std::string> edit(std::string_view name, std::string_view text, std::string_view log,
                                          std::string_view message) = 0;
};

// A line's text in the page's editor stands a character for each carriage
// return inside a line: the text box takes a lone one for a line end. The
// stand-in has no Shift-JIS form, so no line of a data file holds it.
inline constexpr std::string_view kCarriageReturnShown = "\xE2\x90\x8D";  // U+240D

// The text the page's editor shows for a data file's bytes.
std::string shown_text(std::string_view bytes);

class PageEditor : public platform::Process {
 public:
  PageEditor(platform::FileSystem& files, EditorView& view) : files_(files), view_(view) {}

  // args: the program's name, the data file and its log (the system's
  // names); 0 when the user saved the file or closed the editor, 1 when the
  // last save could not be written, 2 when the data file could not be read.
  int spawnlp(std::string_view program, std::span<const std::string> args) override;

 private:
  platform::FileSystem& files_;
  EditorView& view_;
};

}  // namespace page
