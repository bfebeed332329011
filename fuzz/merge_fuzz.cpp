// SPDX-License-Identifier: MIT
// eck-edit's merge of an edited working copy back into its data file's
// bytes, whatever the file holds: the working copy saved unchanged comes
// back as the file's bytes, byte for byte, and a copy with lines deleted
// comes back as the file with just those lines (and their line ends) taken
// out.
//
// The first eight bytes are a mask of the lines to delete (line i goes when
// bit i % 64 is set); the rest is the data file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "edit/edit_text.h"
#include "fuzz/fuzz_check.h"

namespace {

// True when the lines' texts tell their bytes: lines of one text have one
// form (bytes and line end). Where they do not (0xED40 and 0xFA5C are one
// character, every byte that begins no character shows as U+FFFD), a
// deleted line cannot be told from a kept one of the same text.
bool texts_tell_bytes(const edit::FileLines& file, const std::vector<std::string>& texts) {
  std::unordered_map<std::string_view, std::size_t> first;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto [it, added] = first.emplace(texts[i], i);
    if (!added && (file.lines[it->second] != file.lines[i] || file.ends[it->second] != file.ends[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::uint64_t mask = 0;
  for (int i = 0; i < 8; ++i) mask = mask << 8 | data[i];
  const std::string bytes(reinterpret_cast<const char*>(data) + 8, size - 8);

  const edit::FileLines file = edit::split_lines(bytes);
  const std::string copy = edit::copy_text(file);
  const edit::Merged same = edit::merge_edit(file, copy);
  FUZZ_CHECK(same.problems.empty());
  FUZZ_CHECK(same.bytes == bytes);

  // The copy with the masked lines deleted, and the bytes that must come of
  // it: the kept lines as they were, the last kept one without a line end
  // when the file's last line had none.
  std::vector<std::string> texts;
  std::vector<std::size_t> kept;
  std::string edited;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    texts.push_back(edit::line_text(file.lines[i]));
    if (mask >> (i % 64) & 1) continue;
    kept.push_back(i);
    edited += texts.back();
    if (!file.ends[i].empty()) edited += file.new_line_end;
  }
  const bool last_has_end = file.lines.empty() || !file.ends.back().empty();
  std::string expected;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    expected += file.lines[kept[k]];
    if (k + 1 < kept.size() || last_has_end) expected += file.ends[kept[k]];
  }
  expected += file.tail;

  const edit::Merged less = edit::merge_edit(file, edited);
  FUZZ_CHECK(less.problems.empty());
  if (texts_tell_bytes(file, texts)) {
    FUZZ_CHECK(less.bytes == expected);
  } else {
    // Which of two lines of one text went is not known: the result still
    // holds the kept lines' texts, in order, and the file's tail.
    const edit::FileLines got = edit::split_lines(less.bytes), want = edit::split_lines(expected);
    FUZZ_CHECK(got.lines.size() == want.lines.size());
    FUZZ_CHECK(got.tail == want.tail);
    for (std::size_t k = 0; k < got.lines.size(); ++k)
      FUZZ_CHECK(edit::line_text(got.lines[k]) == edit::line_text(want.lines[k]));
  }
  return 0;
}
