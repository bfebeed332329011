// SPDX-License-Identifier: MIT
#include "platform/windows/errors.h"

#include <windows.h>

#include <cerrno>

namespace platform::windows {

// Maps Win32 error codes many to one onto errno values, so the exact cause cannot be told from the
// result.
int errno_of(unsigned long win32_error) {
  switch (win32_error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_FILE_TOO_LARGE:
      return EFBIG;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    // ERROR_SUCCESS lands here too and gives EIO, never 0, so the result means something only
    // after a call has failed.
    default:
      return EIO;
  }
}

}  // namespace platform::windows
