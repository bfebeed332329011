// SPDX-License-Identifier: MIT
#include "edit/edit_diff.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace edit {

namespace {

using Ids = std::vector<std::uint32_t>;

// The greedy shortest-edit-script search run from both ends at once: the
// middle snake of each range splits it into two smaller ranges, each solved
// the same way, so that only one row of furthest points per direction is
// ever kept. Lines are compared by a number given to each distinct text.
class Matcher {
 public:
  Matcher(const Ids& a, const Ids& b, std::vector<std::size_t>& match)
      : a_(a), b_(b), match_(match), off_(static_cast<std::int64_t>((a.size() + b.size() + 1) / 2) + 1) {
    forward_.assign(static_cast<std::size_t>(2 * off_ + 1), 0);
    backward_.assign(forward_.size(), 0);
  }

  void run() {
    struct Range {
      std::size_t a0, a1, b0, b1;
    };
    std::vector<Range> todo{{0, a_.size(), 0, b_.size()}};
    while (!todo.empty()) {
      Range r = todo.back();
      todo.pop_back();
      // Common first and last lines are matched as they stand.
      while (r.a0 < r.a1 && r.b0 < r.b1 && a_[r.a0] == b_[r.b0]) match_[r.b0++] = r.a0++;
      while (r.a0 < r.a1 && r.b0 < r.b1 && a_[r.a1 - 1] == b_[r.b1 - 1]) match_[--r.b1] = --r.a1;
      if (r.a0 == r.a1 || r.b0 == r.b1) continue;
      // Both ends differ, so at least two edits are needed and each side
      // of the snake needs fewer than the whole range.
      const std::optional<Snake> found = middle_snake(r.a0, r.a1 - r.a0, r.b0, r.b1 - r.b0);
      if (!found) continue;  // not met: the searches meet by d = most
      const Snake& s = *found;
      for (std::size_t x = s.x0, y = s.y0; x < s.x1; ++x, ++y) match_[y] = x;
      todo.push_back({r.a0, s.x0, r.b0, s.y0});
      todo.push_back({s.x1, r.a1, s.y1, r.b1});
    }
  }

 private:
  struct Snake {
    std::size_t x0, y0, x1, y1;  // the lines matched are [x0, x1) of a and [y0, y1) of b
  };

  std::int64_t& fwd(std::int64_t k) { return forward_[static_cast<std::size_t>(k + off_)]; }
  std::int64_t& bwd(std::int64_t k) { return backward_[static_cast<std::size_t>(k + off_)]; }

  // For each number of edits d, the furthest point reached on each diagonal
  // k = x - y from the start (fwd) and, on the reversed texts, from the end
  // (bwd, where diagonal k there is diagonal delta - k here). The first
  // overlap lies on a shortest script; its diagonal run is the middle snake.
  std::optional<Snake> middle_snake(std::size_t a0, std::size_t n, std::size_t b0, std::size_t m) {
    const auto N = static_cast<std::int64_t>(n), M = static_cast<std::int64_t>(m);
    const std::int64_t delta = N - M;
    const bool odd = (delta & 1) != 0;
    const std::int64_t most = (N + M + 1) / 2;
    auto A = [&](std::int64_t x) { return a_[a0 + static_cast<std::size_t>(x)]; };
    auto B = [&](std::int64_t y) { return b_[b0 + static_cast<std::size_t>(y)]; };
    auto at = [](std::size_t base, std::int64_t v) { return base + static_cast<std::size_t>(v); };
    fwd(1) = 0;
    bwd(1) = 0;
    for (std::int64_t d = 0; d <= most; ++d) {
      for (std::int64_t k = -d; k <= d; k += 2) {
        std::int64_t x = (k == -d || (k != d && fwd(k - 1) < fwd(k + 1))) ? fwd(k + 1) : fwd(k - 1) + 1;
        std::int64_t y = x - k;
        const std::int64_t sx = x, sy = y;
        while (x < N && y < M && A(x) == B(y)) {
          ++x;
          ++y;
        }
        fwd(k) = x;
        const std::int64_t rk = delta - k;
        if (odd && rk >= -(d - 1) && rk <= d - 1 && x + bwd(rk) >= N)
          return Snake{at(a0, sx), at(b0, sy), at(a0, x), at(b0, y)};
      }
      for (std::int64_t k = -d; k <= d; k += 2) {
        std::int64_t x = (k == -d || (k != d && bwd(k - 1) < bwd(k + 1))) ? bwd(k + 1) : bwd(k - 1) + 1;
        std::int64_t y = x - k;
        const std::int64_t sx = x, sy = y;
        while (x < N && y < M && A(N - 1 - x) == B(M - 1 - y)) {
          ++x;
          ++y;
        }
        bwd(k) = x;
        const std::int64_t fk = delta - k;
        if (!odd && fk >= -d && fk <= d && x + fwd(fk) >= N)
          return Snake{at(a0, N - x), at(b0, M - y), at(a0, N - sx), at(b0, M - sy)};
      }
    }
    return std::nullopt;
  }

  const Ids& a_;
  const Ids& b_;
  std::vector<std::size_t>& match_;
  const std::int64_t off_;
  std::vector<std::int64_t> forward_, backward_;
};

}  // namespace

std::vector<std::size_t> match_lines(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  std::unordered_map<std::string_view, std::uint32_t> number;
  auto ids = [&](const std::vector<std::string>& lines) {
    Ids out;
    out.reserve(lines.size());
    for (const std::string& line : lines)
      out.push_back(number.emplace(line, static_cast<std::uint32_t>(number.size())).first->second);
    return out;
  };
  const Ids a = ids(before), b = ids(after);
  std::vector<std::size_t> match(after.size(), kUnmatched);
  Matcher(a, b, match).run();
  return match;
}

}  // namespace edit
