// SPDX-License-Identifier: MIT
#include "edit/edit_text.h"

#include <cstdio>
#include <unordered_map>

#include "edit/edit_diff.h"
#include "platform/charset.h"
#include "platform/sjis.h"
#include "platform/translate.h"

namespace edit {

namespace {

// ------------------------------------------------ Shift-JIS and UTF-8

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The character as the user sees it in the copy, and its code point.
std::string describe(std::string_view utf8, char32_t cp) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  if (cp == 0xFFFD) return platform::fill(_("%s, which stands for bytes of the file that are not Shift-JIS"), {code});
  // Control characters are named only: written out, they would act on the
  // terminal.
  if (cp < 0xA0 || (cp >= 0x2028 && cp <= 0x2029)) return code;
  return "'" + std::string(utf8) + "' (" + code + ")";
}

// The Shift-JIS bytes of a line of UTF-8 text. A line that has none gives
// nothing, and what stands in the way goes into problems under the line's
// number, each at the column of its character (counted from 1): every byte
// that is not UTF-8, named by not_utf8, and every character that has no
// Shift-JIS form; where no character fails on its own, the line at column 1.
std::optional<std::string> encode_line(std::string_view line, std::size_t number, const char* not_utf8,
                                       std::vector<Unconvertible>& problems) {
  platform::Converter& converter = platform::thread_converter();
  if (auto sjis = converter.utf8_to_cp932_text(line)) return sjis;
  const std::size_t before = problems.size();
  for (std::size_t i = 0, column = 1; i < line.size(); ++column) {
    char32_t cp = 0;
    const std::size_t len = platform::utf8_decode(line.substr(i), cp);
    if (len == 0) {
      problems.push_back({number, column, not_utf8});
      ++i;
      continue;
    }
    if (!converter.utf8_to_cp932_text(line.substr(i, len)))
      problems.push_back({number, column, describe(line.substr(i, len), cp)});
    i += len;
  }
  if (problems.size() == before) problems.push_back({number, 1, _("a character that has no Shift-JIS form")});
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

  // Each new line that the diff matched to no old one, paired in order with
  // the old lines the diff dropped in the same gap: the line it took the
  // place of, whose bytes it keeps when it cannot be written.
  std::vector<std::size_t> replaced(after.size(), kUnmatched);
  for (std::size_t k = 0, next_old = 0; k < after.size();) {
    if (match[k] != kUnmatched) {
      next_old = match[k] + 1;
      ++k;
      continue;
    }
    std::size_t end = k;
    while (end < after.size() && match[end] == kUnmatched) ++end;
    const std::size_t gap_end = end < after.size() ? match[end] : before.size();
    for (std::size_t old = next_old; k < end; ++k, ++old)
      if (old < gap_end) replaced[k] = old;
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
    const bool last = k + 1 == after.size();
    if (old != kUnmatched) {
      if (match[k] == old && !file.ends[old].empty()) end = file.ends[old];
      merged.bytes += file.lines[old];
      merged.others += file.lines[old];
    } else {
      // A line is named by the first thing that keeps it from being written.
      std::vector<Unconvertible> unwritable;
      if (auto sjis = encode_line(after[k], k + 1, _("bytes that are not UTF-8 text"), unwritable)) {
        merged.bytes += *sjis;
        merged.others += *sjis;
      } else {
        merged.problems.push_back({k + 1, std::move(unwritable.front().what)});
        if (replaced[k] == kUnmatched) continue;
        merged.others += file.lines[replaced[k]];
        if (!last || last_has_end) merged.others += end;
        continue;
      }
    }
    if (!last || last_has_end) {
      merged.bytes += end;
      merged.others += end;
    }
  }
  merged.bytes += file.tail;
  merged.others += file.tail;
  if (merged.problems.empty())
    merged.others.clear();
  else
    merged.bytes.clear();
  return merged;
}

Converted convert_text(std::string_view utf8, bool crlf) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (utf8.starts_with(kByteOrderMark)) utf8.remove_prefix(kByteOrderMark.size());
  Converted out;
  for (std::size_t number = 1; !utf8.empty(); ++number) {
    const std::size_t nl = utf8.find('\n');
    std::string_view line = utf8.substr(0, nl);
    std::string_view end;
    if (nl != std::string_view::npos) {
      end = line.ends_with('\r') ? "\r\n" : "\n";
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (crlf) end = "\r\n";
      utf8.remove_prefix(nl + 1);
    } else {
      utf8 = {};
    }
    // A data file's text: in the bytes every host writes it in.
    if (auto sjis = encode_line(line, number, _("a byte that is not UTF-8 text"), out.problems)) out.bytes += *sjis;
    out.bytes += end;
  }
  if (!out.problems.empty()) out.bytes.clear();
  return out;
}

}  // namespace edit
