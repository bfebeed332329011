// SPDX-License-Identifier: MIT
#include "lint/lint_paths.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/host_services.h"
#include "platform/names.h"
#include "platform/safe_write.h"
#include "platform/translate.h"
#include "src/sn_dat.h"

namespace lint {

std::string data_file_pattern() {
  eck::Files files;
  files.f_def();
  return std::string(eck::text_of(files.f_pattern));
}

char walk_separator(std::string_view path) {
  const std::size_t last = path.find_last_of(platform::path_separators());
  if (last != std::string_view::npos) return path[last];
  return static_cast<char>(std::filesystem::path::preferred_separator);
}

namespace {

// A directory's path as the beginning of its entries' paths.
std::string with_slash(const std::string& path) {
  const bool ends = !path.empty() && platform::path_separators().find(path.back()) != std::string_view::npos;
  return ends || platform::names_follow_directly(path) ? path : path + walk_separator(path);
}

}  // namespace

std::string in_directory(const std::string& dir, const std::string& name) { return with_slash(dir) + name; }

namespace {

// The data files of one directory, sorted, added to out; false, with the
// reason, when the directory cannot be read.
bool data_files(const std::string& path, std::vector<Target>& out, Message& error) {
  // The search below reports an unreadable directory as an empty one.
  platform::OpenDirectory dir(path, platform::OpenDirectory::Use::Listing);
  if (dir.fd() < 0) {
    error = reason_message(dir.error());
    return false;
  }
  std::string prefix = path == "." ? "" : with_slash(path);
  platform::HostFiles files;
  files.set_root(dir.fd());
  platform::FindRecord rec;
  auto listing = std::make_shared<std::vector<std::string>>();
  const std::size_t first = out.size();
  for (int r = files.findfirst(data_file_pattern(), 0, rec); r == 0; r = files.findnext(rec)) {
    out.push_back({path, prefix, files.host_name(rec.name), rec.name, listing});
    listing->push_back(out.back().host_name);
  }
  // The registry the search built serves every worker that checks these
  // files.
  const std::shared_ptr<const platform::NameRegistry> names = files.share_names();
  for (auto t = out.begin() + static_cast<std::ptrdiff_t>(first); t != out.end(); ++t) t->names = names;
  std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
            [](const Target& a, const Target& b) { return a.host_name < b.host_name; });
  return true;
}

// The subdirectories of a directory as paths, sorted by name: no hidden
// ones and no symbolic links.
std::vector<std::string> subdirectories(const std::string& path) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(platform::host_path(path), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = platform::host_string(it->path().filename());
    // The entry's own type, as the listing gave it, tells a directory from
    // a file or a link without a look at each entry.
    std::error_code kind;
    if (!name.empty() && name[0] != '.' && !it->is_symlink(kind) && it->is_directory(kind))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (std::string& n : names) n = path == "." ? n : with_slash(path) + n;
  return names;
}

void expand_tree(const std::string& path, Expanded& out) {
  Message error;
  if (!data_files(path, out.targets, error)) {
    out.unreadable.push_back({path, error});
    return;
  }
  for (const std::string& sub : subdirectories(path)) expand_tree(sub, out);
}

// Whether any directory below this one holds a data file.
bool nested_data_files(const std::string& path) {
  for (const std::string& sub : subdirectories(path)) {
    std::vector<Target> found;
    Message error;
    if ((data_files(sub, found, error) && !found.empty()) || nested_data_files(sub)) return true;
  }
  return false;
}

}  // namespace

Expanded expand_path(const std::string& path, bool recursive, bool look_below) {
  Expanded out;
  if (path.empty()) {
    out.unreadable.push_back({path, reason_message(ENOENT)});
    return out;
  }
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(platform::host_path(path), ec);
  if (ec) {
    out.unreadable.push_back({path, reason_message(ec)});
    return out;
  }
  if (std::filesystem::is_directory(st)) {
    if (recursive) {
      expand_tree(path, out);
    } else {
      Message error;
      if (!data_files(path, out.targets, error))
        out.unreadable.push_back({path, error});
      else if (look_below)
        out.nested = nested_data_files(path);
    }
    return out;
  }
  // A pipe or a device could block the check or give other bytes to each
  // pass; only what eck's menu would list is checked.
  if (!std::filesystem::is_regular_file(st)) {
    out.unreadable.push_back({path, fixed_message(N_("not an ordinary file"))});
    return out;
  }
  std::size_t slash = path.find_last_of(platform::path_separators());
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
  platform::HostFiles alone;
  t.sys_name = alone.adopt_listing(*t.listing)[0];
  t.names = alone.share_names();
  out.targets.push_back(std::move(t));
  return out;
}

bool among_targets(const std::string& path, const std::vector<Target>& targets) {
  platform::FileFacts out;
  if (platform::file_facts(AT_FDCWD, path, true, out) != 0) return false;  // a new file is none of them
  for (const Target& t : targets) {
    platform::FileFacts st;
    if (platform::file_facts(AT_FDCWD, in_directory(t.dir, t.host_name), true, st) == 0 && platform::same_file(st, out))
      return true;
  }
  return false;
}

Plan plan_paths(const std::vector<std::string>& paths, bool recursive, bool named,
                const std::function<FileReport()>& from_stdin) {
  Plan plan;
  bool stdin_taken = false;
  for (const std::string& path : paths) {
    if (path == "-") {
      if (stdin_taken) {
        plan.error = _("standard input (-) can be named only once");
        return plan;
      }
      stdin_taken = true;
      plan.made.emplace_back(plan.targets.size(), from_stdin());
      continue;
    }
    Expanded e = expand_path(path, recursive, named);
    for (const auto& u : e.unreadable)
      plan.made.emplace_back(plan.targets.size(), unreadable_report(u.path, u.error));
    if (e.nested) plan.nested.push_back(path);
    if (named && e.unreadable.empty() && e.targets.empty())
      plan.made.emplace_back(plan.targets.size(), unreadable_report(path, fixed_message(N_("no data file (*.eds) here"))));
    for (Target& t : e.targets) plan.targets.push_back(std::move(t));
  }
  return plan;
}

}  // namespace lint
