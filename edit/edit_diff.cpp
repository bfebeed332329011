// SPDX-License-Identifier: MIT
#include "edit/edit_diff.h"

#include <algorithm>
#include <cstdint>

namespace edit {

namespace {

// The greedy shortest-edit-script search over the lines between the common
// first and last ones: for each number of edits d, the furthest point
// reached on each diagonal k = x - y. The rows of each step are kept for the
// way back; false when more than max_edits edits would be needed.
bool shortest_script(const std::vector<std::string>& a, std::size_t a0, std::size_t n,
                     const std::vector<std::string>& b, std::size_t b0, std::size_t m, std::size_t max_edits,
                     std::vector<std::size_t>& match) {
  const auto N = static_cast<std::int64_t>(n), M = static_cast<std::int64_t>(m);
  const std::int64_t limit = std::min<std::int64_t>(N + M, static_cast<std::int64_t>(max_edits));
  const std::int64_t off = limit + 1;
  std::vector<std::int64_t> v(static_cast<std::size_t>(2 * off + 1), 0);
  auto at = [&](std::int64_t k) -> std::int64_t& { return v[static_cast<std::size_t>(k + off)]; };
  // v on the diagonals -d to d as it was before each step d: all that the
  // way back reads of it.
  std::vector<std::vector<std::int64_t>> trace;
  std::int64_t found = -1;
  for (std::int64_t d = 0; d <= limit && found < 0; ++d) {
    trace.emplace_back(v.begin() + (off - d), v.begin() + (off + d + 1));
    for (std::int64_t k = -d; k <= d; k += 2) {
      std::int64_t x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      std::int64_t y = x - k;
      while (x < N && y < M && a[a0 + static_cast<std::size_t>(x)] == b[b0 + static_cast<std::size_t>(y)]) {
        ++x;
        ++y;
      }
      at(k) = x;
      if (x >= N && y >= M) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return false;
  std::int64_t x = N, y = M;
  auto snake_back = [&](std::int64_t to_x, std::int64_t to_y) {
    while (x > to_x && y > to_y) {
      --x;
      --y;
      match[b0 + static_cast<std::size_t>(y)] = a0 + static_cast<std::size_t>(x);
    }
  };
  for (std::int64_t d = found; d > 0; --d) {
    const std::vector<std::int64_t>& row = trace[static_cast<std::size_t>(d)];
    auto was = [&](std::int64_t k) { return row[static_cast<std::size_t>(k + d)]; };
    const std::int64_t k = x - y;
    const std::int64_t prev_k = (k == -d || (k != d && was(k - 1) < was(k + 1))) ? k + 1 : k - 1;
    const std::int64_t prev_x = was(prev_k);
    const std::int64_t prev_y = prev_x - prev_k;
    // The diagonal run that followed the edit of step d.
    snake_back(prev_k == k + 1 ? prev_x : prev_x + 1, prev_k == k + 1 ? prev_y + 1 : prev_y);
    x = prev_x;
    y = prev_y;
  }
  snake_back(0, 0);
  return true;
}

}  // namespace

std::vector<std::size_t> match_lines(const std::vector<std::string>& before, const std::vector<std::string>& after,
                                     std::size_t max_edits) {
  std::vector<std::size_t> match(after.size(), kUnmatched);
  std::size_t head = 0;
  while (head < before.size() && head < after.size() && before[head] == after[head]) {
    match[head] = head;
    ++head;
  }
  std::size_t tail = 0;
  while (tail < before.size() - head && tail < after.size() - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) {
    match[after.size() - 1 - tail] = before.size() - 1 - tail;
    ++tail;
  }
  const std::size_t n = before.size() - head - tail, m = after.size() - head - tail;
  if (n > 0 && m > 0) shortest_script(before, head, n, after, head, m, max_edits, match);
  return match;
}

}  // namespace edit
