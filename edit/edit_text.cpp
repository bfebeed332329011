// SPDX-License-Identifier: MIT
#include "edit/edit_text.h"

#include <cstdio>
#include <unordered_map>

#include "edit/edit_diff.h"
#include "platform/charset.h"
#include "platform/sjis.h"

namespace edit {

namespace {

// ------------------------------------------------ Shift-JIS and UTF-8

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The character as the user sees it in the copy, and its code point.
std::string describe(std::string_view utf8, char32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  if (cp == 0xFFFD) return std::string(code) + ", which stands for bytes of the file that are not Shift-JIS";
  // Control characters are named only: written out, they would act on the
  // terminal.
  if (cp < 0xA0 || (cp >= 0x2028 && cp <= 0x2029)) return code;
  return "'" + std::string(utf8) + "' (" + code + ")";
}

// The Shift-JIS bytes of a line of the copy, or the first character that has
// none.
std::optional<std::string> encode_line(std::string_view utf8, std::string& unwritable) {
  platform::Converter& converter = platform::thread_converter();
  if (auto sjis = converter.utf8_to_cp932(utf8)) return sjis;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp = 0;
    const std::size_t len = platform::utf8_decode(utf8.substr(i), cp);
    if (len == 0) {
      unwritable = "bytes that are not UTF-8 text";
      return std::nullopt;
    }
    if (!converter.utf8_to_cp932(utf8.substr(i, len))) {
      unwritable = describe(utf8.substr(i, len), cp);
      return std::nullopt;
    }
    i += len;
  }
  unwritable = "a character that has no Shift-JIS form";
  return std::nullopt;
}

}  // namespace

std::string line_text(std::string_view sjis) {
  platform::Converter& converter = platform::thread_converter();
  if (auto whole = converter.cp932_to_utf8(sjis)) return std::move(*whole);
  std::string out;
  for (std::size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    std::size_t len = 1;
    if (platform::is_sjis_lead(b) && i + 1 < sjis.size() &&
        platform::is_sjis_trail(static_cast<unsigned char>(sjis[i + 1])))
      len = 2;
    if (auto one = converter.cp932_to_utf8(sjis.substr(i, len))) {
      out += *one;
    } else {
      out += kReplacement;
      len = 1;  // the next byte may begin a character of its own
    }
    i += len;
  }
  return out;
}

// ------------------------------------------------ lines

FileLines split_lines(std::string_view bytes) {
  FileLines file;
  const std::size_t mark = bytes.find('\x1A');
  if (mark != std::string_view::npos) {
    file.tail = bytes.substr(mark);
    bytes = bytes.substr(0, mark);
  }
  std::size_t crlf = 0, lf = 0;
  while (!bytes.empty()) {
    const std::size_t nl = bytes.find('\n');
    if (nl == std::string_view::npos) {
      file.lines.emplace_back(bytes);
      file.ends.emplace_back();
      break;
    }
    const bool cr = nl > 0 && bytes[nl - 1] == '\r';
    file.lines.emplace_back(bytes.substr(0, cr ? nl - 1 : nl));
    file.ends.emplace_back(cr ? "\r\n" : "\n");
    ++(cr ? crlf : lf);
    bytes.remove_prefix(nl + 1);
  }
  // Data files are written for machines whose text files end their lines
  // with CR LF; a file that shows no line end gets those.
  file.new_line_end = lf > crlf ? "\n" : "\r\n";
  return file;
}

std::string copy_text(const FileLines& file) {
  std::string out;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    out += line_text(file.lines[i]);
    if (!file.ends[i].empty()) out += file.new_line_end;
  }
  return out;
}

Merged merge_edit(const FileLines& file, std::string_view edited) {
  // A byte-order mark that the editor put before the text is no character
  // of the file: Shift-JIS has none.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (edited.starts_with(kByteOrderMark)) edited.remove_prefix(kByteOrderMark.size());
  // The copy's lines as the editor saved them, with the line end the copy
  // was given taken off.
  std::vector<std::string> after;
  while (!edited.empty()) {
    const std::size_t nl = edited.find('\n');
    std::string_view line = edited.substr(0, nl);
    if (nl != std::string_view::npos && file.new_line_end == "\r\n" && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    after.emplace_back(line);
    if (nl == std::string_view::npos) break;
    edited.remove_prefix(nl + 1);
  }

  std::vector<std::string> before;
  before.reserve(file.lines.size());
  for (const std::string& line : file.lines) before.push_back(line_text(line));
  const std::vector<std::size_t> match = match_lines(before, after);

  // A line that is new where it stands but holds the text of old lines whose
  // bytes all agree (a line moved, or copied) takes those bytes too.
  std::unordered_map<std::string_view, std::size_t> by_text;
  constexpr std::size_t kDiffering = kUnmatched;
  for (std::size_t i = 0; i < before.size(); ++i) {
    auto [it, added] = by_text.emplace(before[i], i);
    if (!added && it->second != kDiffering && file.lines[it->second] != file.lines[i]) it->second = kDiffering;
  }

  const bool last_has_end = file.lines.empty() || !file.ends.back().empty();
  Merged merged;
  for (std::size_t k = 0; k < after.size(); ++k) {
    std::size_t old = match[k];
    if (old == kUnmatched) {
      auto it = by_text.find(after[k]);
      if (it != by_text.end()) old = it->second;
    }
    std::string end = file.new_line_end;
    if (old != kUnmatched) {
      merged.bytes += file.lines[old];
      if (match[k] == old && !file.ends[old].empty()) end = file.ends[old];
    } else {
      std::string what;
      if (auto sjis = encode_line(after[k], what)) {
        merged.bytes += *sjis;
      } else {
        merged.problems.push_back({k + 1, std::move(what)});
      }
    }
    if (k + 1 < after.size() || last_has_end) merged.bytes += end;
  }
  merged.bytes += file.tail;
  if (!merged.problems.empty()) merged.bytes.clear();
  return merged;
}

}  // namespace edit
