// SPDX-License-Identifier: MIT
#include "lint/lint_stdin.h"
#include "platform/translate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace lint {

namespace {

// The most standard input may hold. The largest data file there can be has
// 3 + 12 header lines and 5 lines for each of 600 problems, then at most 4
// surplus lines, each of at most 239 bytes and a CR LF: 3,019 lines of 241
// bytes, under 720 KiB. A faulty file may well be longer (a line past 239
// bytes is read as two), so the bound leaves a margin of more than twenty
// times that, and still keeps what an endless stream (a device, a runaway
// program) could make this hold small.
constexpr std::size_t kMaxStdin = 16 * 1024 * 1024;

enum class Copy { Done, Failed, TooLarge };

// Standard input to its end into out, reading no more than one byte past
// kMaxStdin; Failed, with errno set, when it cannot be read.
Copy read_stdin(std::string& out) {
  std::vector<char> buf(64 * 1024);
  for (std::size_t total = 0;;) {
    const std::size_t want = std::min(buf.size(), kMaxStdin + 1 - total);
    const std::size_t n = std::fread(buf.data(), 1, want, stdin);
    total += n;
    if (total > kMaxStdin) return Copy::TooLarge;
    out.append(buf.data(), n);
    if (n < want) return std::ferror(stdin) ? Copy::Failed : Copy::Done;
  }
}

}  // namespace

FileReport check_stdin(const std::string& name, InputEncoding encoding, bool whole) {
  // Standard input is read whole into memory and checked there.
  std::string bytes;
  errno = 0;
  const Copy copied = read_stdin(bytes);
  if (copied == Copy::TooLarge)
    return unreadable_report(
        name, fixed_message(N_("standard input holds more than 16 MiB, more than any data file; not checked")));
  if (copied == Copy::Failed)
    return unreadable_report(name, reason_message(errno ? errno : EIO, N_("cannot read standard input: %s")));
  return check_text(bytes, encoding, name, whole);
}

}  // namespace lint
