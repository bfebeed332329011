// Working in another directory for a while.
#pragma once

#include <string>

namespace lint {

// Changes into a directory and back to the earlier one when it goes, however
// long that one's path is: the system makes its log name in the current
// directory, so each data file is checked from its own directory.
class InDirectory {
 public:
  explicit InDirectory(const std::string& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

  // 0 when the change worked, else its errno.
  int error() const { return error_; }

 private:
  int saved_;
  int error_ = 0;
};

}  // namespace lint
