// SPDX-License-Identifier: MIT
// The conversions of Converter by the tables made from the C library's
// iconv at build time (cp932_table.h), for a host that has no iconv: the
// page converts every byte as the terminal host does.
#include <algorithm>

#include "platform/charset.h"
#include "platform/sjis.h"
#include "platform/web/cp932_table.h"

namespace platform {

// The page shows and writes its texts in UTF-8.
std::string locale_charset() { return "UTF-8"; }

// Every output of the page is UTF-8, so a converter holds no state.
struct Converter::Descriptors {};

Converter::Converter(std::string_view) : d_(std::make_unique<Descriptors>()) {}
Converter::~Converter() = default;

std::optional<std::string> Converter::host_cp932_to_utf8(std::string_view sjis) {
  std::string out;
  out.reserve(sjis.size() * 3 / 2);
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    if (const std::uint32_t cp = cp932::kSingle[b]; cp != cp932::kNone) {
      utf8_append(out, cp);
      continue;
    }
    if (!is_sjis_lead(b) || i + 1 == sjis.size()) return std::nullopt;
    const auto t = static_cast<unsigned char>(sjis[++i]);
    if (t < cp932::kTrailFirst || t >= cp932::kTrailFirst + cp932::kTrails) return std::nullopt;
    const int row = b <= 0x9f ? b - 0x81 : b - 0xe0 + (0x9f - 0x81 + 1);
    const std::uint16_t cp = cp932::kDouble[static_cast<std::size_t>(row * cp932::kTrails + t - cp932::kTrailFirst)];
    if (cp == 0) return std::nullopt;
    utf8_append(out, cp);
  }
  return out;
}

std::optional<std::string> Converter::host_utf8_to_cp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t cp = 0;
    const std::size_t len = utf8_decode(utf8, cp);
    if (len == 0) return std::nullopt;
    utf8.remove_prefix(len);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    const auto it = std::lower_bound(cp932::kToCp932.begin(), cp932::kToCp932.end(), cp,
                                     [](const cp932::Pair& p, char32_t c) { return p.cp < c; });
    if (it == cp932::kToCp932.end() || it->cp != cp) return std::nullopt;
    if (it->code > 0xff) out += static_cast<char>(it->code >> 8);
    out += static_cast<char>(it->code & 0xff);
  }
  return out;
}

std::optional<std::string> Converter::utf8_to_output(std::string_view utf8) { return std::string(utf8); }

}  // namespace platform
