// SPDX-License-Identifier: MIT
#include "platform/windows/command_line.h"

#include <cwctype>

namespace platform::windows {

namespace {

void append_quoted(std::wstring& line, std::wstring_view arg) {
  // An empty argument must go in quotes, or the split would lose it. Backslashes alone need none,
  // since no quote follows them.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  // A run of backslashes is held back until the character after it is known: one before a quote
  // comes out as three and then the quote, one before a letter as one.
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes stand for themselves unless a quote follows them; then
    // each is doubled and the quote gets one of its own.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');  // the closing quote follows them
  line += L'"';
}

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The last part of a path, without the full stops and blanks that Windows
// drops from the end of a name.
std::wstring_view last_part(std::wstring_view path) {
  while (!path.empty() && (path.back() == L'.' || path.back() == L' ')) path.remove_suffix(1);
  // The colon cuts too, so C:run.bat gives run.bat.
  const std::size_t cut = path.find_last_of(L"\\/:");
  return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

bool has_extension(std::wstring_view path) { return last_part(path).find(L'.') != std::wstring_view::npos; }

// Only s is folded, so tail must be given in lower case.
bool ends_with_folded(std::wstring_view s, std::wstring_view tail) {
  if (s.size() < tail.size()) return false;
  s = s.substr(s.size() - tail.size());
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::towlower(s[i]) != tail[i]) return false;
  return true;
}

}  // namespace

std::wstring command_line(std::span<const std::wstring> args) {
  std::wstring line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The program name is read up to the next quote with backslashes taken literally, so doubling
    // them as append_quoted does would change the path.
    if (i == 0) {
      line += L'"';
      line += args[0];
      line += L'"';
    } else {
      line += L' ';
      append_quoted(line, args[i]);
    }
  }
  return line;
}

bool runs_as_batch(std::wstring_view program) {
  const std::wstring_view name = last_part(program);
  return ends_with_folded(name, L".bat") || ends_with_folded(name, L".cmd");
}

std::optional<std::wstring> find_program(std::wstring_view program, std::wstring_view path,
                                         const std::function<bool(const std::wstring&)>& exists) {
  if (program.empty()) return std::nullopt;
  std::wstring name(program);
  if (!has_extension(name)) name += L".exe";
  // A drive colon counts as a directory part, so C:tool skips the search.
  if (name.find_first_of(L"\\/:") != std::wstring::npos) {
    if (exists(name)) return name;
    return std::nullopt;
  }
  while (!path.empty()) {
    const std::size_t cut = path.find(L';');
    std::wstring_view dir = path.substr(0, cut);
    path = cut == std::wstring_view::npos ? std::wstring_view{} : path.substr(cut + 1);
    if (dir.size() >= 2 && dir.front() == L'"' && dir.back() == L'"') dir = dir.substr(1, dir.size() - 2);
    // This also drops an entry of two quotes alone, and keeps back() below from being called on an
    // empty string.
    if (dir.empty()) continue;
    std::wstring candidate(dir);
    if (!is_separator(candidate.back())) candidate += L'\\';
    candidate += name;
    if (exists(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace platform::windows
