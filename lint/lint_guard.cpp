// SPDX-License-Identifier: MIT
#include "lint/lint_guard.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "lint/lint_paths.h"
#include "platform/host_services.h"
#include "platform/names.h"
#include "platform/translate.h"
#include "src/sn_chk.h"

namespace lint {

namespace {

using Identity = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

// An inode number is unique only within its device, so both are compared.
Identity identity(const platform::FileFacts& f) { return {f.device, f.inode}; }

// The last part of a path.
std::string_view base_name(std::string_view path) {
  // A path without a separator is its own last part; one ending in a separator gives an empty
  // name.
  const std::size_t slash = path.find_last_of(platform::path_separators());
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool is_data_file_name(std::string_view host_name) {
  return platform::matches_pattern(data_file_pattern(), base_name(host_name));
}

}  // namespace

// Gives one entry per target at the same index, which log_refusal and shared_logs rely on. One
// HostFiles serves the whole loop, and a listing is adopted only when its pointer differs from the
// last one adopted, so neighbouring targets with one listing share the work.
std::vector<std::string> log_names(const std::vector<Target>& targets) {
  std::vector<std::string> logs(targets.size());
  platform::HostFiles names;
  const std::vector<std::string>* adopted = nullptr;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    // Leaves the entry empty, the mark by which log_refusal and shared_logs skip this target.
    if (t.sys_name.size() >= eck::kNameSize) continue;
    if (t.listing && t.listing.get() != adopted) {
      names.adopt_listing(*t.listing);
      adopted = t.listing.get();
    }
    logs[i] = names.host_name(eck::log_name_of(t.sys_name));
  }
  return logs;
}

std::string log_refusal(const std::vector<Target>& targets, const std::vector<std::string>& logs,
                        const std::optional<platform::FileFacts>& stdin_file, Charset cs) {
  // Each target known by its file, links followed, as the log's write
  // would find it.
  std::map<Identity, std::size_t> target_of;
  // Filled for all targets before any log is looked at, since the log of an early target may be
  // the file of a later one. With a.log a link to b.eds and both a.eds and b.eds given, the log of
  // a.eds has the identity of b.eds and is refused.
  std::vector<std::optional<Identity>> own(targets.size());
  for (std::size_t i = 0; i < targets.size(); ++i) {
    platform::FileFacts f;
    if (platform::file_facts(AT_FDCWD, in_directory(targets[i].dir, targets[i].host_name), true, f) != 0) continue;
    own[i] = identity(f);
    target_of.try_emplace(identity(f), i);
  }
  std::string refusal;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    const std::string& log = logs[i];
    if (log.empty()) continue;  // never checked
    platform::FileFacts f;
    if (platform::file_facts(AT_FDCWD, in_directory(t.dir, log), true, f) != 0) continue;  // a new log
    // A target whose facts could not be read has no identity, which compares unequal to any log's,
    // so its log still goes through the tests below.
    if (own[i] == identity(f)) continue;  // the check refuses its own data file
    const std::string log_path = t.prefix + log;
    const char* what = nullptr;
    // Tested first, so a file that is both standard input and a target gives one line, not two.
    if (stdin_file && platform::same_file(*stdin_file, f))
      what = _("eck-lint: %1$s: is the data file read on standard input, and the log of %2$s would be written "
               "over it; nothing was checked (rename one of them or use --no-log)\n");
    else if (target_of.contains(identity(f)))
      what = _("eck-lint: %1$s: is a data file to check, and the log of %2$s would be written over it; nothing "
               "was checked (rename one of them or use --no-log)\n");
    if (what) refusal += message_out(cs, what, {host_out(log_path, cs), host_out(t.path(), cs)});
  }
  return refusal;
}

std::vector<SharedLog> shared_logs(const std::vector<Target>& targets, const std::vector<std::string>& logs) {
  // A directory is known by its file, so that "d" and "./d" are one.
  std::map<std::string, std::string> id_of_dir;
  std::map<std::pair<std::string, std::string>, std::size_t> group_of;
  std::vector<SharedLog> groups;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    const std::string& log = logs[i];
    if (log.empty()) continue;  // never checked
    // Looks each spelling of a directory up once. When the lookup fails the spelling itself serves
    // as the identity, so targets that spell it alike are still grouped.
    auto [dir, unseen] = id_of_dir.try_emplace(t.dir);
    if (unseen) {
      platform::FileFacts f;
      dir->second = platform::file_facts(AT_FDCWD, t.dir, true, f) == 0
                        ? std::to_string(f.device) + ":" + std::to_string(f.inode)
                        : t.dir;
    }
    // For a new key the index stored is the one the push_back below fills, so the two must stay
    // together; a known key keeps its index.
    auto [group, fresh] = group_of.try_emplace({dir->second, log}, groups.size());
    if (fresh) groups.push_back({t.prefix + log, {}});
    std::vector<std::string>& files = groups[group->second].files;
    // The same path given twice counts once, and so does not make a log look shared.
    if (std::find(files.begin(), files.end(), t.path()) == files.end()) files.push_back(t.path());
  }
  // Removed only now, as group_of holds indexes into groups that erasing earlier would shift.
  std::erase_if(groups, [](const SharedLog& g) { return g.files.size() < 2; });
  return groups;
}

std::string shared_log_notice(const SharedLog& shared, const std::string* holder, Charset cs) {
  // Translators: what parts the names of a list of files, and what comes
  // before the last of them.
  const std::string_view comma = _(", "), last = _(" and ");
  std::string list;
  // Untranslated, three files read "a, b and c" and two read "a and b".
  for (std::size_t k = 0; k < shared.files.size(); ++k)
    list += (k == 0 ? "" : message_out(cs, k + 1 == shared.files.size() ? last : comma)) +
            host_out(shared.files[k], cs);
  if (holder)
    return message_out(cs,
                       _("eck-lint: %1$s share the log %2$s; it holds the findings of %3$s, the last of them checked "
                         "with findings\n"),
                       {list, host_out(shared.log, cs), host_out(*holder, cs)});
  return message_out(cs, _("eck-lint: %1$s share the log %2$s; none of them had findings to write in it\n"),
                     {list, host_out(shared.log, cs)});
}

std::string output_refusal(const std::string& output, const std::vector<Target>& targets,
                           const std::optional<platform::FileFacts>& stdin_file, Charset cs) {
  const std::string name = host_out(output, cs);
  auto refused = [&](const char* why) { return message_out(cs, why, {name}); };
  if (among_targets(output, targets))
    return refused(_("eck-lint: %s: is a data file to check; the report is not written over it\n"));
  platform::FileFacts f;
  if (platform::file_facts(AT_FDCWD, output, true, f) != 0) return {};  // a new file loses nothing
  if (stdin_file && platform::same_file(*stdin_file, f))
    return refused(_("eck-lint: %s: is the data file read on standard input; the report is not written over it\n"));
  // A data file by its own name or by the name a link there leads to.
  std::error_code ec;
  // With ec a failure is reported instead of thrown, and the output's own name is then the only
  // one judged. An existing report.txt that links to a.eds is refused by the second half of the
  // test.
  const std::filesystem::path real = std::filesystem::canonical(platform::host_path(output), ec);
  if (is_data_file_name(output) || (!ec && is_data_file_name(platform::host_string(real.filename()))))
    return refused(_("eck-lint: %s: is a data file; the report is not written over it\n"));
  return {};
}

}  // namespace lint
