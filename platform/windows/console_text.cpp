// SPDX-License-Identifier: MIT
// Text for the user on a console: whole UTF-16 strings through
// WriteConsoleW, whatever the console's code page. Pipes and files get the
// UTF-8 bytes as they are.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/charset.h"
#include "platform/host_services.h"
#include "platform/text_out.h"
#include "platform/windows/console_text.h"
#include "platform/windows/wide.h"

namespace platform {

namespace windows {

namespace {

std::mutex g_console_lock;

// How many bytes at the end of text begin a UTF-8 character that the text
// does not finish; they wait for the next write.
std::size_t unfinished_tail(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(text[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    // Only a byte that begins a longer character can be waiting for more;
    // any other is shown as it is (a byte that is no UTF-8 as U+FFFD).
    const std::size_t length = std::max<std::size_t>(utf8_length(b), 1);
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

bool is_console(HANDLE h) {
  DWORD mode = 0;
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

std::wstring Utf8Carry::take_whole(std::string_view text) {
  bytes_.append(text);
  const std::size_t keep = unfinished_tail(bytes_);
  std::wstring wide = widen(std::string_view(bytes_).substr(0, bytes_.size() - keep));
  bytes_.erase(0, bytes_.size() - keep);
  return wide;
}

Utf8Carry& standard_carry(DWORD which) {
  static Utf8Carry out, err;
  return which == STD_ERROR_HANDLE ? err : out;
}

bool write_console(HANDLE console, Utf8Carry& carry, std::string_view text) {
  std::lock_guard<std::mutex> lock(g_console_lock);
  const std::wstring wide = carry.take_whole(text);
  std::wstring_view left = wide;
  while (!left.empty()) {
    // A console takes at most some tens of kilobytes in one call.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(left.size(), 8192));
    DWORD done = 0;
    if (!WriteConsoleW(console, left.data(), want, &done, nullptr) || done == 0) return false;
    left.remove_prefix(done);
  }
  return true;
}

}  // namespace windows

bool write_text(std::FILE* stream, std::string_view text) {
  const bool out = stream == stdout, err = stream == stderr;
  if (out || err) {
    const DWORD which = out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE h = GetStdHandle(which);
    if (windows::is_console(h)) {
      std::fflush(stream);  // what went before through the C runtime comes first
      return windows::write_console(h, windows::standard_carry(which), text);
    }
  }
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace platform
