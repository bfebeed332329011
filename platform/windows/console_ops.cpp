// SPDX-License-Identifier: MIT
#include "platform/windows/console_ops.h"

#include <algorithm>
#include <cstdlib>

namespace platform::windows {

namespace {

// The numbers of a control sequence's parameters, ';'-separated.
int parameter(std::string_view params, int index, int missing) {
  for (int i = 0; i < index; ++i) {
    const std::size_t cut = params.find(';');
    if (cut == std::string_view::npos) return missing;
    params.remove_prefix(cut + 1);
  }
  const std::size_t end = params.find(';');
  params = params.substr(0, end);
  if (params.empty()) return missing;
  int n = 0;
  for (char c : params) {
    if (c < '0' || c > '9') return missing;
    n = n * 10 + (c - '0');
    if (n > 9999) return missing;
  }
  return n;
}

}  // namespace

void replay_frame(std::string_view frame, ConsoleCalls& calls) {
  int fg = -1;
  bool reverse = false;
  bool attr_sent = false;
  std::size_t i = 0;
  while (i < frame.size()) {
    const std::size_t stop = frame.find_first_of("\x1b\a", i);
    if (stop != i) {
      if (!attr_sent) {
        calls.attribute(fg, reverse);
        attr_sent = true;
      }
      calls.text(frame.substr(i, stop == std::string_view::npos ? std::string_view::npos : stop - i));
      if (stop == std::string_view::npos) break;
      i = stop;
    }
    if (frame[i] == '\a') {
      calls.bell();
      ++i;
      continue;
    }
    // ESC [ parameters final
    if (i + 1 >= frame.size() || frame[i + 1] != '[') {
      ++i;  // nothing the renderer writes; passed over
      continue;
    }
    std::size_t j = i + 2;
    while (j < frame.size() && ((frame[j] >= '0' && frame[j] <= '9') || frame[j] == ';' || frame[j] == '?')) ++j;
    if (j >= frame.size()) break;
    const std::string_view params = frame.substr(i + 2, j - i - 2);
    const char final = frame[j];
    i = j + 1;
    switch (final) {
      case 'H':
        calls.move(parameter(params, 0, 1), parameter(params, 1, 1));
        break;
      case 'J':
        if (parameter(params, 0, 0) == 2) calls.clear();
        break;
      case 'm': {
        const int n = parameter(params, 0, 0);
        if (n == 0) {
          fg = -1;
          reverse = false;
        } else if (n == 7) {
          reverse = true;
        } else if (n >= 30 && n <= 37) {
          fg = n - 30;
        }
        attr_sent = false;
        break;
      }
      case 'h':
      case 'l':
        if (params == "?25") calls.show_cursor(final == 'h');
        break;
      default:
        break;
    }
  }
}

unsigned short console_attribute(int fg, bool reverse, unsigned short normal) {
  // FOREGROUND_BLUE 1, GREEN 2, RED 4, INTENSITY 8; the background the same
  // four bits higher.
  unsigned short f = normal & 0x0f;
  unsigned short b = (normal >> 4) & 0x0f;
  if (fg >= 0 && fg <= 7) {
    f = static_cast<unsigned short>(((fg & 1) ? 4 : 0) | ((fg & 2) ? 2 : 0) | ((fg & 4) ? 1 : 0));
  }
  if (reverse) {
    const unsigned short t = f;
    f = b;
    b = t;
  }
  return static_cast<unsigned short>(b << 4 | f);
}

BufferFit fit_screen_buffer(const ConsoleView& now, int least_cols, int least_rows) {
  BufferFit fit;
  fit.cols = std::max(now.cols, least_cols);
  fit.rows = std::max(now.rows, least_rows);
  fit.resize = fit.cols != now.buffer_cols || fit.rows != now.buffer_rows;
  // A window moved down or right shows neither the screen's top rows nor
  // its first columns; one that shrinks the buffer to its own size must
  // stand at the top left first.
  fit.to_top_left = now.left != 0 || now.top != 0;
  return fit;
}

}  // namespace platform::windows
