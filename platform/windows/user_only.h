// SPDX-License-Identifier: MIT
// The access a private directory gets on Windows: its own access list, of
// the user alone.
#pragma once

#include <windows.h>

#include <string>

namespace platform::windows {

// A security descriptor whose access list lets the user this process runs
// as alone in (full access, handed down to every file and directory made
// inside) and takes nothing from the directory above.
class UserOnly {
 public:
  UserOnly();
  ~UserOnly();
  UserOnly(const UserOnly&) = delete;
  UserOnly& operator=(const UserOnly&) = delete;

  // nullptr when it could not be made.
  PSECURITY_DESCRIPTOR descriptor() const { return descriptor_; }
  // For CreateDirectoryW: the descriptor, or nullptr (the default access)
  // when there is none.
  SECURITY_ATTRIBUTES* attributes();

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// A new directory named prefix, a full stop and a number, with that access
// list; its name, or empty with errno set. default_will_do: where the list
// cannot be made the directory is made with the access it inherits (under
// the user's own temporary directory, which is the user's already);
// elsewhere none is made then.
std::string make_user_only_directory(const std::wstring& prefix, bool default_will_do);

}  // namespace platform::windows
