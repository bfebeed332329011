// SPDX-License-Identifier: MIT
#include "platform/windows/user_only.h"

#include <sddl.h>

#include <cerrno>

#include <string>
#include <vector>

#include "platform/windows/wide.h"

namespace platform::windows {

// Builds an access list from the process token's user and creates directories under it. The
// constructor turns the user's SID into SDDL text and that into a descriptor. A failed step leaves
// the descriptor null, which make_user_only_directory checks before trying any name.
UserOnly::UserOnly() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
  DWORD size = 0;
  // Asks only for the size needed; if none comes back, size stays 0 and no descriptor is made.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  wchar_t* sid = nullptr;
  if (size && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid)) {
    // P: protected, nothing taken from above; OICI: handed down to files
    // and directories; FA: full access.
    const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
    LocalFree(sid);
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor_, nullptr))
      descriptor_ = nullptr;
  }
  CloseHandle(token);
}

UserOnly::~UserOnly() {
  if (descriptor_) LocalFree(descriptor_);
}

SECURITY_ATTRIBUTES* UserOnly::attributes() {
  if (!descriptor_) return nullptr;
  // Held in the object, so the returned pointer lasts only as long as the UserOnly.
  attributes_ = {sizeof attributes_, descriptor_, FALSE};
  return &attributes_;
}

std::string make_user_only_directory(const std::wstring& prefix, bool default_will_do) {
  UserOnly access;
  if (!access.descriptor() && !default_will_do) {
    errno = EACCES;
    return {};
  }
  // Process 2 at tick 100 starts with 15938, then 15939, for at most 1000 names; unsigned, so the
  // sum may wrap.
  for (unsigned n = GetCurrentProcessId() * 7919u + GetTickCount(), tries = 0; tries < 1000; ++n, ++tries) {
    const std::wstring path = prefix + L"." + std::to_wstring(n);
    if (CreateDirectoryW(path.c_str(), access.attributes())) return narrow(path);
    // Only a taken name earns another try; an existing directory is not reused, as its access list
    // may differ.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  errno = EACCES;
  return {};
}

}  // namespace platform::windows
