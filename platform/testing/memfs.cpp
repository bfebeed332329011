// SPDX-License-Identifier: MIT
#include "platform/testing/memfs.h"

#include <algorithm>
#include <cstring>

#include "platform/names.h"

namespace platform {

namespace {

// As many symbolic links in a row as the host follows.
constexpr int kMaxLinkSteps = 40;

// Looks its name up in the shared map at each call instead of holding the bytes, so a change made
// to the file while it is open shows in the next read, and a file taken out of the map reads as
// ended. The map must outlive this object.
class MemoryInput : public InputFile {
 public:
  MemoryInput(const std::map<std::string, std::string>& files, std::string name, std::size_t read_size)
      : files_(files), name_(std::move(name)), read_size_(read_size) {}

  std::ptrdiff_t read(std::span<char> buf) override {
    auto it = files_.find(name_);
    if (it == files_.end() || offset_ >= it->second.size()) return 0;
    std::size_t n = std::min(buf.size(), it->second.size() - offset_);
    // A cap other than 0 makes reads come back short: with a cap of 4, a 10-byte file read into a
    // large buffer gives 4, 4, 2 and then 0.
    if (read_size_ != 0) n = std::min(n, read_size_);
    std::memcpy(buf.data(), it->second.data() + offset_, n);
    offset_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }
  std::ptrdiff_t size() const override {
    auto it = files_.find(name_);
    return it == files_.end() ? 0 : static_cast<std::ptrdiff_t>(it->second.size());
  }

 private:
  const std::map<std::string, std::string>& files_;
  std::string name_;
  std::size_t read_size_;
  std::size_t offset_ = 0;
};

// Gathers the bytes and touches the file system only in close(), so an output dropped without it
// leaves the files as they were.
class MemoryOutput : public OutputFile {
 public:
  MemoryOutput(MemoryFileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}

  bool write(std::string_view bytes) override {
    bytes_.append(bytes);
    return true;
  }

  bool close() override {
    // Looks at the name itself, not at what it resolves to: a link is refused here and its target
    // keeps its bytes.
    if (fs_.symlinks.contains(name_)) {
      reason_ = name_ + ": the name is a symbolic link";
      return false;
    }
    const bool exists = fs_.files.contains(name_);
    if (fs_.read_only && !(exists && fs_.single_link(name_))) {
      reason_ = name_ + ": Permission denied";
      return false;
    }
    // The write in place keeps the file's id, while put_new() gives the name a fresh one and so
    // parts it from its other hard links, which keep the old bytes.
    if (fs_.read_only)
      fs_.files[name_] = std::move(bytes_);  // written over in place
    else
      fs_.put_new(name_, std::move(bytes_));
    return true;
  }

  std::string reason() const override { return reason_; }

 private:
  MemoryFileSystem& fs_;
  std::string name_;
  std::string bytes_;
  std::string reason_;
};

}  // namespace

void MemoryFileSystem::put_new(const std::string& name, std::string bytes) {
  files[name] = std::move(bytes);
  ids_[name] = next_id_++;
}

// The names share an id but each holds its own copy of the bytes. The existing name must be in the
// map, or the lookup adds it as an empty file.
void MemoryFileSystem::hard_link(const std::string& existing, const std::string& name) {
  files[name] = files[existing];
  ids_[name] = file_id(existing);
}

// The name returned need not be a file. Links that lead in a circle use up the steps and give an
// empty name.
std::string MemoryFileSystem::resolve(std::string_view name) const {
  std::string at(name);
  for (int step = 0; step < kMaxLinkSteps; ++step) {
    auto link = symlinks.find(at);
    if (link == symlinks.end()) return at;
    at = link->second;
  }
  return {};
}

// A file placed straight into the map has no id until it is first asked for here.
unsigned long MemoryFileSystem::file_id(const std::string& name) {
  auto [it, added] = ids_.try_emplace(name, next_id_);
  if (added) ++next_id_;
  return it->second;
}

bool MemoryFileSystem::single_link(const std::string& name) {
  const unsigned long id = file_id(name);
  // A name without an id has never been linked, so it is passed over.
  for (const auto& [other, content] : files)
    if (other != name && ids_.contains(other) && ids_[other] == id) return false;
  return true;
}

std::unique_ptr<InputFile> MemoryFileSystem::open_read(std::string_view name) {
  const std::string target = resolve(name);
  auto it = files.find(target);
  if (it == files.end()) return nullptr;
  for (const std::string& n : {std::string(name), target})
    if (auto u = unreadable.find(n); u != unreadable.end() && u->second) return nullptr;
  return std::make_unique<MemoryInput>(files, it->first, read_size);
}

std::unique_ptr<OutputFile> MemoryFileSystem::create(std::string_view name) {
  if (name.empty()) return nullptr;
  // A link's name is let through so that close() can refuse it with a reason.
  if (read_only && !files.contains(std::string(name)) && !symlinks.contains(std::string(name)))
    return nullptr;
  return std::make_unique<MemoryOutput>(*this, std::string(name));
}

bool MemoryFileSystem::same_file(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const std::string ra = resolve(a), rb = resolve(b);
  if (!files.contains(ra) || !files.contains(rb)) return false;
  return file_id(ra) == file_id(rb);
}

int MemoryFileSystem::findfirst(std::string_view pattern, int /*attrib*/, FindRecord& rec) {
  rec.found.clear();
  auto listed = [&](const std::string& name) {
    return !name.empty() && name[0] != '.' && matches_pattern(pattern, name);
  };
  for (const auto& [name, content] : files)
    if (listed(name)) rec.found.push_back(name);
  for (const auto& [name, target] : symlinks)
    if (listed(name) && files.contains(resolve(name))) rec.found.push_back(name);
  // Links were added after the files; sorting puts both in one order by name.
  std::sort(rec.found.begin(), rec.found.end());
  rec.next = 0;
  return findnext(rec);
}

}  // namespace platform
