// SPDX-License-Identifier: MIT
#include "platform/posix/ambiguous_width.h"

#include <poll.h>
#include <unistd.h>

#include <cwchar>
#include <optional>

#include "platform/charset.h"
#include "platform/render.h"

namespace platform {

namespace {

// How long the terminal is given to answer the cursor position request.
constexpr int kAnswerWaitMs = 500;

// Asks the terminal where its cursor stands after one box drawing glyph
// drawn at the top left; none when it cannot be asked or does not answer.
std::optional<int> column_after_box_glyph(const TerminalDescription& terminal,
                                          const std::function<void(std::string_view)>& emit,
                                          KeyDecoder& keys) {
  const std::string& request = terminal.position_request;
  if (request.empty() && terminal.caps.move(0, 0).rfind("\x1b[", 0) != 0) return std::nullopt;
  const std::optional<std::string> probe = Converter(terminal.facts.charset).utf8_to_output("─");
  if (!probe) return std::nullopt;
  emit(terminal.caps.move(0, 0) + *probe + (request.empty() ? "\x1b[6n" : request));

  std::string got;
  std::optional<int> col;
  const KeyDecoder::Millis until = steady_ms() + kAnswerWaitMs;
  while (!(col = take_cursor_report(got))) {
    const KeyDecoder::Millis left = until - steady_ms();
    if (left <= 0) break;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  keys.feed(got, steady_ms());  // keys typed meanwhile
  return col;
}

}  // namespace

// A terminal that draws glyphs of ambiguous width two columns wide puts its
// cursor at column 3 after one box drawing glyph. A terminal that does not
// answer is taken to draw them as the locale says: one column in UTF-8, two
// in the double-byte character sets (EUC-JP, Shift-JIS), where every
// two-byte character takes two columns.
bool ambiguous_wide(const TerminalDescription& terminal, const std::function<void(std::string_view)>& emit,
                    KeyDecoder& keys) {
  const std::optional<int> col = column_after_box_glyph(terminal, emit, keys);
  return col ? *col == 3 : wcwidth(0x2500) == 2;
}

}  // namespace platform
