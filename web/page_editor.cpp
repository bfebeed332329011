// SPDX-License-Identifier: MIT
#include "web/page_editor.h"

#include "edit/edit_text.h"

namespace page {

namespace {

std::optional<std::string> read_whole(platform::FileSystem& files, std::string_view name) {
  auto in = files.open_read(name);
  if (!in) return std::nullopt;
  std::string bytes;
  char buf[65536];
  for (;;) {
    const std::ptrdiff_t n = in->read(buf);
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
    out.append(text, at, hit - at);
    out += to;
  }
  out.append(text, at);
  text = std::move(out);
}

// The working copy with line feeds alone between its lines (the text box
// keeps no other line end) and each carriage return inside a line shown.
std::string shown_copy(const edit::FileLines& file) {
  edit::FileLines lf = file;
  lf.new_line_end = "\n";
  std::string text;
  for (std::size_t i = 0; i < lf.lines.size(); ++i) {
    std::string line = edit::line_text(lf.lines[i]);
    replace_all(line, "\r", kCarriageReturnShown);
    text += line;
    if (!lf.ends[i].empty()) text += '\n';
  }
  return text;
}

}  // namespace

std::string shown_text(std::string_view bytes) { return shown_copy(edit::split_lines(bytes)); }

int PageEditor::spawnlp(std::string_view, std::span<const std::string> args) {
  if (args.size() < 2) return 1;
  const std::string& data = args[1];
  const std::optional<std::string> bytes = read_whole(files_, data);
  if (!bytes) return 2;
  const std::string log = args.size() > 2 ? read_whole(files_, args[2]).value_or("") : "";
  const edit::FileLines file = edit::split_lines(*bytes);
  std::string text = shown_copy(file);
  std::string log_text = edit::line_text(log);
  std::string message;
  bool failed = false;
  for (;;) {
    std::optional<std::string> saved = view_.edit(data, text, log_text, message);
    if (!saved) return failed ? 1 : 0;
    text = std::move(*saved);
    std::string edited = text;
    replace_all(edited, kCarriageReturnShown, "\r");
    // The lines go back with the file's own line ends: the copy the merge
    // takes ends its lines as the file usually does.
    if (file.new_line_end == "\r\n") replace_all(edited, "\n", "\r\n");
    const edit::Merged merged = edit::merge_edit(file, edited);
    if (!merged.problems.empty()) {
      message = "Nothing was written: these characters have no Shift-JIS form.";
      for (const auto& p : merged.problems) message += "\nline " + std::to_string(p.line) + ": " + p.what;
      continue;
    }
    auto out = files_.create(data);
    const bool ok = out && out->write(merged.bytes) && out->close();
    if (ok) return 0;
    failed = true;
    message = "The file was not written: " + (out ? out->reason() : std::string("it cannot be created"));
  }
}

}  // namespace page
