// SPDX-License-Identifier: MIT
// What the host file system does the same way on every host: the log is
// written through the one replacing output, two names are the same file
// when the host's facts of each, links followed, say so, and a listing is
// taken into a registry no other object holds.
#include <cerrno>
#include <cstring>

#include "platform/host_services.h"
#include "platform/replacing_output.h"
#include "platform/safe_write.h"

namespace platform {

std::unique_ptr<OutputFile> HostFiles::create(std::string_view name) {
  if (name.empty()) return nullptr;
  return replacing_output(root_, host_name(name));
}

bool HostFiles::same_file(std::string_view a, std::string_view b) {
  FileFacts fa, fb;
  return a == b || (file_facts(root_, host_name(a), true, fa) == 0 &&
                    file_facts(root_, host_name(b), true, fb) == 0 && platform::same_file(fa, fb));
}

int HostFiles::findfirst(std::string_view pattern, int /*attrib*/, FindRecord& rec) {
  rec.found = own_names().adopt_listing(matching_files(root_, host_name(pattern)));
  found_last_ = rec.found.size();
  rec.next = 0;
  // The host's directory order is its own; the menu lists by bytes, as on
  // every host.
  order_found(rec);
  return findnext(rec);
}

std::string WriteResult::reason() const {
  if (ok()) return {};
  if (error == kNotOrdinaryFile) return "not an ordinary file";
  if (error == kNotTheFileRead)
    return "it is no longer the file that was read (another file or a link took its name, or it was changed)";
  if (error == kOwnerNotKept)
    return "its owner, group or permissions cannot be kept by a new file, and it has other hard links or may "
           "not be written in place";
  if (error == ELOOP) return "the name is a symbolic link";
  return std::strerror(error);
}

NameRegistry& HostFiles::own_names() {
  if (!own_ || shared_) {
    own_ = std::make_shared<NameRegistry>();
    names_ = own_;
    shared_ = false;
  }
  return *own_;
}

}  // namespace platform
