// SPDX-License-Identifier: MIT
#include "platform/testing/line_rule.h"

#include <algorithm>

#include "platform/textfile.h"

namespace platform {

LineRule::LineRule(std::string_view content) : rest_(content.substr(0, content.find('\x1a'))) {}

bool LineRule::read(std::size_t size, std::string& stored) {
  stored.clear();
  // Carriage returns are no part of the text: bytes that are nothing else
  // leave no line to read.
  std::size_t first = 0;
  while (first < rest_.size() && rest_[first] == '\r') ++first;
  if (first == rest_.size()) {
    rest_ = {};
    return false;
  }
  std::size_t at = 0;
  while (stored.size() < size - 1 && at < rest_.size()) {
    const char c = rest_[at++];
    if (c == '\n') break;
    if (c != '\r') stored.push_back(c);
  }
  rest_.remove_prefix(at);
  return true;
}

std::string past_memory_bound(std::string_view text) {
  std::string out(text);
  out.insert(std::min(out.find('\n'), out.size()), FileBytes::kBound, '\r');
  return out;
}

}  // namespace platform
