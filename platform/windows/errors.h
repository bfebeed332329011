// SPDX-License-Identifier: MIT
// A Win32 error code as the errno value the services report, one table for
// every part of the Windows host.
#pragma once

namespace platform::windows {

// ENOSPC, EACCES, ENOENT, EFBIG for the errors that mean those; EIO for
// every other.
int errno_of(unsigned long win32_error);

}  // namespace platform::windows
