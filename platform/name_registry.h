// SPDX-License-Identifier: MIT
// File names in two forms: the host's names are UTF-8, the system holds its
// names as Shift-JIS (code page 932). A host name takes the system's form
// when it is valid UTF-8 that converts to code page 932 and back to the very
// same bytes; any other host name is held by the system in the host's own
// bytes ("raw").
//
// The way back must name the same host file. A raw name's bytes may also
// read as Shift-JIS (a name written by an old machine often is), so the
// names handed out raw are remembered: their stems (the part before the
// first full stop) are kept, and any system name with such a stem, the data
// file itself or its log name (stem + ".log"), goes back to the host in its
// own bytes. A listing also keeps a converted name raw when its system form
// would share a stem with a raw name, so no two host names of one listing
// meet in one system name or one log name.
//
// The host file system that lists a directory owns the registry of its
// listing, and may hand it to others that serve the same directory: a
// registry handed out is not changed again, and its look-ups may be made on
// any number of threads at once.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"

namespace platform {

// The Shift-JIS form of a host name when it converts both ways exactly.
std::optional<std::string> convertible_host_name(Converter& converter, std::string_view host);

class NameRegistry {
 public:
  // Takes the host names of one directory listing and returns their system
  // forms, in the same order. The raw names of this listing replace those of
  // any earlier one.
  std::vector<std::string> adopt_listing(std::span<const std::string> host_names);

  // The host name for a name the system holds: raw bytes for the names of
  // the last listing held raw and the names derived from them by their
  // stem, else the UTF-8 form, else (bytes that are not Shift-JIS) the
  // bytes themselves.
  std::string host_name(std::string_view system_name) const;

 private:
  std::set<std::string, std::less<>> raw_stems_;
};

}  // namespace platform
