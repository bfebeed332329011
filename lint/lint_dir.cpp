/*
 * Keeps a descriptor of the starting directory, so the way back needs no path, and ends the
 * process when that return fails.
 */
#include "lint/lint_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lint {

InDirectory::InDirectory(const std::string& dir) : saved_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (saved_ < 0)
    error_ = errno;
  else if (chdir(dir.c_str()) != 0)
    error_ = errno;
}

InDirectory::~InDirectory() {
  // Without a saved descriptor chdir was never tried.
  if (saved_ < 0) return;
  if (fchdir(saved_) != 0) {
    // Every later relative path would name the wrong file.
    std::fprintf(stderr, "eck-lint: cannot return to the starting directory: %s\n", std::strerror(errno));
    std::_Exit(2);
  }
  close(saved_);
}

}  // namespace lint
