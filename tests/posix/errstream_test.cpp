// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host_services.h"
#include "platform/services.h"

namespace platform {
namespace {

// Standard error redirected to a temporary file for the length of a test.
class CapturedStderr {
 public:
  CapturedStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    std::FILE* f = std::tmpfile();
    file_ = f;
    dup2(fileno(f), STDERR_FILENO);
  }
  ~CapturedStderr() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::fclose(file_);
  }
  std::string text() const {
    std::string all;
    char buf[256];
    for (off_t at = 0;;) {
      ssize_t n = pread(fileno(file_), buf, sizeof buf, at);
      if (n <= 0) break;
      all.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    return all;
  }

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

TEST(HostErrorStream, WritesAtOnceUnlessHeld) {
  CapturedStderr captured;
  HostErrorStream errors;
  ScopedServices scope({.errors = &errors});
  error_write("Cannot open input file.\n");
  EXPECT_EQ(captured.text(), "Cannot open input file.\n");

  errors.hold(true);
  error_write("Cannot open datin file.\n");
  error_write("Cannot open ErrorRecord.\n");
  EXPECT_EQ(captured.text(), "Cannot open input file.\n");
  errors.release();
  EXPECT_EQ(captured.text(), "Cannot open input file.\nCannot open datin file.\nCannot open ErrorRecord.\n");

  // Released once, kept messages are not written again; ending the hold
  // any way writes what was kept.
  errors.release();
  errors.hold(true);
  error_write("later\n");
  errors.hold(false);
  error_write("at once\n");
  EXPECT_EQ(captured.text(),
            "Cannot open input file.\nCannot open datin file.\nCannot open ErrorRecord.\nlater\nat once\n");
}

}  // namespace
}  // namespace platform
