// SPDX-License-Identifier: MIT
// The conversions of the Windows host: through UTF-16 with the code pages
// of Windows. Nothing is ever mapped to a character that merely looks like
// the one meant (no best fit): best fit can turn a character into '\', '/'
// or '"', which would change what a name names.
#include "platform/charset.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/sjis.h"

namespace platform {

namespace {

constexpr UINT kShiftJis = 932;
constexpr UINT kEucJp = 20932;
constexpr UINT kNone = 0;

// The code page of a character set's name; kNone for one this host does not
// know.
UINT code_page(std::string_view name) {
  auto same = [&](std::string_view spelling) {
    return std::equal(name.begin(), name.end(), spelling.begin(), spelling.end(), [](char a, char b) {
      return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
    });
  };
  if (is_utf8_charset(name)) return CP_UTF8;
  if (same("CP932") || same("SHIFT_JIS") || same("SHIFT-JIS") || same("SJIS") || same("WINDOWS-31J"))
    return kShiftJis;
  if (same("EUC-JP") || same("EUCJP")) return kEucJp;
  return kNone;
}

// The whole text in UTF-16, or nullopt when any byte does not convert.
std::optional<std::wstring> to_utf16(UINT page, std::string_view in) {
  if (in.empty()) return std::wstring();
  const int size = static_cast<int>(in.size());
  const int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  if (MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, in.data(), size, out.data(), n) != n)
    return std::nullopt;
  return out;
}

// The whole text from UTF-16, or nullopt when any character has no exact
// form in the code page.
std::optional<std::string> from_utf16(UINT page, std::wstring_view in) {
  if (in.empty()) return std::string();
  const int size = static_cast<int>(in.size());
  // UTF-8 has a form for every character but a lone surrogate; the other
  // code pages say when they had to put their default character in.
  const DWORD flags = page == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL defaulted = FALSE;
  BOOL* defaulted_at = page == CP_UTF8 ? nullptr : &defaulted;
  const int n = WideCharToMultiByte(page, flags, in.data(), size, nullptr, 0, nullptr, defaulted_at);
  if (n <= 0 || defaulted) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  if (WideCharToMultiByte(page, flags, in.data(), size, out.data(), n, nullptr, defaulted_at) != n ||
      defaulted)
    return std::nullopt;
  return out;
}

// True when the bytes are whole Shift-JIS characters by the byte classes.
// The code page table also has entries for bytes that begin none (0x80
// among them), which iconv's CP932 on Linux refuses; they are refused here
// too, so that a text converts alike on both hosts.
bool whole_sjis_characters(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (is_sjis_single(b)) continue;
    if (!is_sjis_lead(b) || i + 1 >= s.size() || !is_sjis_trail(static_cast<unsigned char>(s[i + 1])))
      return false;
    ++i;
  }
  return true;
}

std::optional<std::string> convert(UINT from, UINT to, std::string_view in) {
  if (from == kNone || to == kNone) return std::nullopt;
  const std::optional<std::wstring> wide = to_utf16(from, in);
  if (!wide) return std::nullopt;
  return from_utf16(to, *wide);
}

}  // namespace

// Text goes out as UTF-8 here: the console is written in UTF-16, pipes and
// files get UTF-8.
std::string locale_charset() { return "UTF-8"; }

struct Converter::Descriptors {
  UINT output = CP_UTF8;
};

Converter::Converter(std::string_view output_charset) : d_(std::make_unique<Descriptors>()) {
  d_->output = code_page(output_charset);
}
Converter::~Converter() = default;

std::optional<std::string> Converter::host_cp932_to_utf8(std::string_view sjis) {
  if (!whole_sjis_characters(sjis)) return std::nullopt;
  return convert(kShiftJis, CP_UTF8, sjis);
}

// The code page also writes bytes that begin no character (0x80, 0xA0,
// 0xFD to 0xFF, for U+0080 and U+F8F0 to U+F8F3), which no Shift-JIS
// reader takes back, ours neither: such a text is refused, as on Linux.
std::optional<std::string> Converter::host_utf8_to_cp932(std::string_view utf8) {
  std::optional<std::string> out = convert(CP_UTF8, kShiftJis, utf8);
  if (out && !whole_sjis_characters(*out)) return std::nullopt;
  return out;
}

std::optional<std::string> Converter::utf8_to_output(std::string_view utf8) {
  if (d_->output == CP_UTF8) return std::string(utf8);
  return convert(CP_UTF8, d_->output, utf8);
}

}  // namespace platform
