// SPDX-License-Identifier: MIT
#include "platform/replacing_output.h"

#include <utility>

#include "platform/safe_write.h"

namespace platform {

namespace {

// The bytes of a file are gathered and written in one safe replace when it
// is closed: the old file stays whole until every new byte has been written,
// and a hard link at the name is not written through. A symbolic link
// at the name is refused (it could lead the write into a data file), and so
// is anything but an ordinary file. In a directory that takes no new file,
// an old file with no other link is written over in place.
class ReplacingOutput : public OutputFile {
 public:
  ReplacingOutput(int root, std::string host_name) : root_(root), name_(std::move(host_name)) {}

  bool write(std::string_view bytes) override {
    if (closed_) return false;
    bytes_.append(bytes);
    return true;
  }

  bool close() override {
    if (closed_) return false;
    closed_ = true;
    ReplaceOptions options;
    options.in_place_when_directory_is_closed = true;
    // The only file the system writes is the error log, which the next
    // check writes again: no flush to the disk of its own.
    options.durable = false;
    result_ = replace_file(name_, bytes_, options, root_);
    bytes_.clear();
    return result_.ok();
  }

  std::string reason() const override {
    return result_.ok() ? std::string() : name_ + ": " + result_.reason();
  }

 private:
  int root_;
  std::string name_;
  std::string bytes_;
  bool closed_ = false;
  WriteResult result_;
};

}  // namespace

std::unique_ptr<OutputFile> replacing_output(int root, std::string host_name) {
  return std::make_unique<ReplacingOutput>(root, std::move(host_name));
}

}  // namespace platform
