#include "platform/testing/memfs.h"

#include <algorithm>
#include <cstring>

#include "platform/names.h"

namespace platform {

namespace {

class MemoryInput : public InputFile {
 public:
  MemoryInput(const std::map<std::string, std::string>& files, std::string name, std::size_t read_size)
      : files_(files), name_(std::move(name)), read_size_(read_size) {}

  std::ptrdiff_t read(std::span<char> buf) override {
    auto it = files_.find(name_);
    if (it == files_.end() || offset_ >= it->second.size()) return 0;
    std::size_t n = std::min(buf.size(), it->second.size() - offset_);
    if (read_size_ != 0) n = std::min(n, read_size_);
    std::memcpy(buf.data(), it->second.data() + offset_, n);
    offset_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  const std::map<std::string, std::string>& files_;
  std::string name_;
  std::size_t read_size_;
  std::size_t offset_ = 0;
};

class MemoryOutput : public OutputFile {
 public:
  MemoryOutput(std::map<std::string, std::string>& files, std::string name)
      : files_(files), name_(std::move(name)) {}

  bool write(std::string_view bytes) override {
    files_[name_].append(bytes);
    return true;
  }
  bool close() override { return true; }

 private:
  std::map<std::string, std::string>& files_;
  std::string name_;
};

}  // namespace

std::unique_ptr<InputFile> MemoryFileSystem::open_read(std::string_view name) {
  auto it = files.find(std::string(name));
  if (it == files.end()) return nullptr;
  if (auto u = unreadable.find(it->first); u != unreadable.end() && u->second) return nullptr;
  return std::make_unique<MemoryInput>(files, it->first, read_size);
}

std::unique_ptr<OutputFile> MemoryFileSystem::create(std::string_view name) {
  if (read_only || name.empty()) return nullptr;
  std::string key(name);
  files[key].clear();
  return std::make_unique<MemoryOutput>(files, std::move(key));
}

int MemoryFileSystem::findfirst(std::string_view pattern, int /*attrib*/, FindRecord& rec) {
  rec.found.clear();
  // The map holds its names sorted by their bytes already.
  for (const auto& [name, content] : files)
    if (!name.empty() && name[0] != '.' && matches_pattern(pattern, name)) rec.found.push_back(name);
  rec.next = 0;
  return findnext(rec);
}

}  // namespace platform
