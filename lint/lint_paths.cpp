#include "lint/lint_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/host/host_services.h"
#include "platform/names.h"
#include "src/sn_dat.h"

namespace lint {

namespace {

// The data file pattern exactly as the checker object sets it for its menu.
std::string data_file_pattern() {
  eck::Files files;
  files.f_def();
  return std::string(eck::text_of(files.f_pattern));
}

Expanded expand_directory(const std::string& path) {
  Expanded out;
  // The search below reports an unreadable directory as an empty one.
  platform::OpenDirectory dir(path, platform::OpenDirectory::Use::Listing);
  if (dir.fd() < 0) {
    out.error = std::strerror(dir.error());
    return out;
  }
  std::string prefix = path == "." ? "" : path.ends_with('/') ? path : path + "/";
  platform::HostFiles files;
  files.set_root(dir.fd());
  platform::FindRecord rec;
  auto listing = std::make_shared<std::vector<std::string>>();
  for (int r = files.findfirst(data_file_pattern(), 0, rec); r == 0; r = files.findnext(rec)) {
    out.targets.push_back({path, prefix, platform::host_name(rec.name), rec.name, listing});
    listing->push_back(out.targets.back().host_name);
  }
  std::sort(out.targets.begin(), out.targets.end(),
            [](const Target& a, const Target& b) { return a.host_name < b.host_name; });
  return out;
}

}  // namespace

Expanded expand_path(const std::string& path) {
  Expanded out;
  struct stat st {};
  if (path.empty()) {
    out.error = std::strerror(ENOENT);
    return out;
  }
  if (stat(path.c_str(), &st) != 0) {
    out.error = std::strerror(errno);
    return out;
  }
  if (S_ISDIR(st.st_mode)) return expand_directory(path);
  // A pipe or a device could block the check or give other bytes to each
  // pass; only what eck's menu would list is checked.
  if (!S_ISREG(st.st_mode)) {
    out.error = "not an ordinary file";
    return out;
  }
  std::size_t slash = path.rfind('/');
  Target t;
  if (slash == std::string::npos) {
    t.dir = ".";
    t.host_name = path;
  } else {
    t.prefix = path.substr(0, slash + 1);
    t.dir = slash == 0 ? "/" : path.substr(0, slash);
    t.host_name = path.substr(slash + 1);
  }
  // Named alone, the file takes the system name a listing of it would give.
  t.listing = std::make_shared<std::vector<std::string>>(1, t.host_name);
  t.sys_name = platform::name_registry().adopt_listing(*t.listing)[0];
  out.targets.push_back(std::move(t));
  return out;
}

}  // namespace lint
