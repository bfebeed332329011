// SPDX-License-Identifier: MIT
// The services the system's code reaches: a set of them for each thread.
#include "platform/services.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace platform {
namespace {

class KeptErrors : public ErrorStream {
 public:
  void write(std::string_view text) override { kept += text; }
  std::string kept;
};

// A set installed on one thread is not seen by another, which starts with
// none and installs its own; each thread's messages reach its own stream.
TEST(Services, EachThreadHasASetOfItsOwn) {
  KeptErrors here_errors, worker_errors;
  Services here;
  here.errors = &here_errors;
  ScopedServices installed(here);
  bool worker_started_empty = false;
  std::thread worker([&] {
    worker_started_empty = services().errors == nullptr;
    Services there;
    there.errors = &worker_errors;
    ScopedServices installed_there(there);
    error_write("from the worker");
  });
  worker.join();
  error_write("from here");
  EXPECT_TRUE(worker_started_empty);
  EXPECT_EQ(here_errors.kept, "from here");
  EXPECT_EQ(worker_errors.kept, "from the worker");
  EXPECT_EQ(services().errors, &here_errors);
}

}  // namespace
}  // namespace platform
