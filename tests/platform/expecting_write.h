// SPDX-License-Identifier: MIT
// A write that expects the file it replaces to be the one read earlier, in
// place or by a new file (a symbolic link's target replaced), for the tests
// of every host.
#pragma once

#include <string_view>

#include "platform/safe_write.h"

namespace platform {

inline WriteResult write_expecting(std::string_view name, std::string_view bytes, const FileFacts& read,
                                   bool in_place) {
  if (in_place) {
    InPlaceOptions options;
    options.expect = read.identity();
    return write_in_place(name, bytes, options);
  }
  ReplaceOptions options;
  options.links = Links::ReplaceTarget;
  options.expect = read.identity();
  return replace_file(name, bytes, options);
}

}  // namespace platform
