// SPDX-License-Identifier: MIT
// The lines two texts have in common, in order: a shortest edit script
// between them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace edit {

inline constexpr std::size_t kUnmatched = static_cast<std::size_t>(-1);

// For each line of after, the index of the line of before it is matched to,
// or kUnmatched for a line that was added or changed. The matches keep the
// order of both texts and are as many as a longest common subsequence has,
// however far apart the texts are. The search keeps its memory linear in the
// number of lines; its time grows with the lines times the lines changed.
std::vector<std::size_t> match_lines(const std::vector<std::string>& before, const std::vector<std::string>& after);

}  // namespace edit
