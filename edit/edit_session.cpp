// SPDX-License-Identifier: MIT
#include "edit/edit_session.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "edit/edit_editor.h"
#include "edit/edit_host.h"
#include "edit/edit_text.h"
#include "platform/host_services.h"
#include "platform/safe_write.h"

namespace edit {

namespace {

// A message for the terminal. The names in it come from a directory listing:
// a control character in one (ESC, and in a UTF-8 terminal the C1 codes)
// would act on the terminal, so each of its bytes is shown as \xHH.
void say(const Session& s, const std::string& text) {
  std::string out = "eck-edit: ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
    const bool c1 = !s.shift_jis_terminal && b == 0xC2 && next >= 0x80 && next <= 0x9F;
    if (b < 0x20 || b == 0x7F || c1) {
      char hex[16];
      if (c1)
        std::snprintf(hex, sizeof hex, "\\xC2\\x%02X", static_cast<unsigned char>(text[++i]));
      else
        std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += text[i];
    }
  }
  out += '\n';
  std::fputs(out.c_str(), s.talk);
  std::fflush(s.talk);
}

using host::read_file;

std::string base_name(const std::string& name) {
  std::string base = platform::host_string(platform::host_path(name).filename());
  return base.empty() || base == "." || base == ".." ? std::string("file") : base;
}

// A file of the session and its working copy.
struct Work {
  std::string name;
  bool data = false;         // written at a symbolic link's target
  bool present = false;      // false for a file that is not there yet
  bool writable = true;
  std::string original;      // its bytes when the copy was made
  FileLines lines;
  std::string copy;          // the working copy's path
  std::string copy_bytes;    // what the copy held when the editor started
  std::string edited;        // what it holds after the editor
  std::string next;          // the file's new bytes
  bool changed = false;
  bool keep_copy = false;    // not written: the copy stays for the user
};

int load(Work& w) {
  platform::FileFacts facts;
  int err = platform::file_facts(AT_FDCWD, w.name, w.data, facts);
  if (err == ENOENT) {
    w.present = false;
    return 0;
  }
  if (err == 0 && !w.data && host::is_link(w.name, facts)) {
    // A companion behind a symbolic link is shown as the link's target
    // reads, and never written.
    err = platform::file_facts(AT_FDCWD, w.name, true, facts);
    w.writable = false;
  }
  if (err == 0) err = read_file(w.name, true, w.original);
  if (err != 0) return err;
  w.present = true;
  w.writable = w.writable && host::may_write(w.name, facts);
  w.lines = split_lines(w.original);
  return 0;
}

// A directory of the session's own, readable by the user alone, holding
// each copy under its file's own name; a name met twice goes into a
// numbered directory inside.
class CopyDir {
 public:
  explicit CopyDir(const std::string& base) : path_(host::make_private_directory(base)) {}
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  std::string place(const std::string& name) {
    const std::string base = base_name(name);
    for (int n = 1;; ++n) {
      std::string dir = n == 1 ? path_ : path_ + host::kSeparator + std::to_string(n);
      if (n > 1 && !host::make_directory(dir)) return {};
      if (used_.insert(dir + host::kSeparator + base).second) return dir + host::kSeparator + base;
    }
  }

  // Removes what no longer needs keeping: every copy but the kept ones.
  void tidy(const std::vector<Work>& works) {
    std::error_code ec;
    bool kept = false;
    for (const Work& w : works) {
      if (w.keep_copy)
        kept = true;
      else if (!w.copy.empty())
        std::filesystem::remove(platform::host_path(w.copy), ec);
    }
    if (!kept) std::filesystem::remove_all(platform::host_path(path_), ec);
  }

 private:
  std::string path_;
  std::set<std::string> used_;
};

// The editor on the given files; false, with the reason said, when it could
// not start or did not end well.
bool run_editor(const Session& s, const std::vector<std::string>& files) {
  const bool split = files.size() > 1 && is_vi_family(s.editor, s.path.c_str());
  const std::vector<std::string> argv = editor_command(s.editor, files, split);
  const int status = platform::run_and_wait(argv[0], argv);
  if (status == 0) return true;
  if (status < 0)
    say(s, "the editor '" + s.editor + "' could not be started; set VISUAL or EDITOR to the editor you use");
  else
    say(s, "the editor ended with status " + std::to_string(status));
  return false;
}

// The question after a change that cannot be written: true to edit again.
// An answer that cannot be read leaves the files as they were.
bool ask_edit_again(const Session& s) {
  for (;;) {
    std::fputs("What now? (e)dit again, or (l)eave the file as it was [e]: ", s.talk);
    std::fflush(s.talk);
    char line[64];
    if (!std::fgets(line, sizeof line, s.answers)) {
      std::fputs("\n", s.talk);
      return false;
    }
    const char c = line[0];
    if (c == '\n' || c == '\r' || c == 'e' || c == 'E') return true;
    if (c == 'l' || c == 'L') return false;
  }
}

// A file with other hard links is written over in place, so that every name
// sees the new text. Its old bytes are first kept in a file of their own
// beside it (or, where its directory takes no new file, among the copies),
// flushed to the disk, and removed only once the new bytes are all written.
// file is the file's own name: for a data file reached through a symbolic
// link, the name the link leads to.
bool write_linked(const Session& s, const Work& w, const std::string& file, const std::string& copy_dir) {
  std::string backup = host::make_keeping_file(file);
  if (backup.empty()) backup = host::make_keeping_file(copy_dir + host::kSeparator + base_name(w.name));
  if (backup.empty()) {
    say(s, w.name + " was not written: no room for a copy of its old text");
    return false;
  }
  platform::WriteResult r = platform::replace_file(backup, w.original);
  if (!r.ok()) {
    host::remove_file(backup);
    say(s, w.name + " was not written: its old text could not be kept (" + r.reason() + ")");
    return false;
  }
  r = platform::write_in_place(file, w.next);
  if (!r.ok()) {
    std::string now;
    if (read_file(file, true, now) == 0 && now == w.original) {
      host::remove_file(backup);
      say(s, w.name + " was not written (" + r.reason() + ")");
    } else {
      say(s, w.name + " was not written whole (" + r.reason() + "); its old text is kept in " + backup);
    }
    return false;
  }
  host::remove_file(backup);
  return true;
}

bool write_back(const Session& s, const Work& w, const std::string& copy_dir) {
  if (!w.writable) {
    say(s, w.name + (w.data ? " is read-only" : " is read-only or a symbolic link") + "; it was not written");
    return false;
  }
  // A file that another program changed meanwhile keeps that change.
  std::string now;
  const int err = read_file(w.name, w.data, now);
  if (w.present ? (err != 0 || now != w.original) : err != ENOENT) {
    say(s, w.name + " was changed by another program while it was edited; it was not written");
    return false;
  }
  platform::FileFacts facts;
  if (w.data && w.present && platform::file_facts(AT_FDCWD, w.name, true, facts) == 0 && facts.links > 1) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(platform::host_path(w.name), ec);
    return write_linked(s, w, ec ? w.name : platform::host_string(target), copy_dir);
  }
  platform::ReplaceOptions options;
  if (w.data) options.links = platform::Links::ReplaceTarget;
  const platform::WriteResult r = platform::replace_file(w.name, w.next, options);
  if (!r.ok()) {
    say(s, w.name + " was not written (" + r.reason() + ")");
    return false;
  }
  return true;
}

}  // namespace

bool is_shift_jis_charset(std::string_view codeset) {
  std::string plain;
  for (char c : codeset)
    if (c != '-' && c != '_') plain += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return plain == "SHIFTJIS" || plain == "SJIS" || plain == "CP932" || plain == "WINDOWS31J" ||
         plain == "MSKANJI";
}

int run_session(const Session& s) {
  if (s.shift_jis_terminal) {
    // The terminal shows the files' own bytes: the editor gets the files.
    std::vector<std::string> names;
    for (const std::string& f : s.files) names.push_back(platform::as_file_argument(f));
    return run_editor(s, names) ? 0 : 1;
  }

  std::vector<Work> works(s.files.size());
  for (std::size_t i = 0; i < s.files.size(); ++i) {
    works[i].name = s.files[i];
    works[i].data = i == 0;
    if (const int err = load(works[i]); err != 0) {
      say(s, "cannot read " + s.files[i] + ": " + std::strerror(err));
      return 2;
    }
  }

  CopyDir dir(s.temp_base);
  if (!dir.ok()) {
    say(s, "cannot make a directory for the working copies in " + s.temp_base + ": " + std::strerror(errno));
    return 2;
  }
  std::vector<std::string> copies;
  for (Work& w : works) {
    w.copy = dir.place(w.name);
    w.copy_bytes = copy_text(w.lines);
    if (w.copy.empty() || !host::write_new(w.copy, w.copy_bytes, w.writable)) {
      say(s, "cannot write the working copy " + w.copy);
      w.copy.clear();
      dir.tidy(works);
      return 2;
    }
    copies.push_back(w.copy);
  }

  int status = 0;
  for (;;) {
    if (!run_editor(s, copies)) {
      status = 1;
      for (Work& w : works) {
        std::string now;
        w.changed = false;
        w.keep_copy = read_file(w.copy, false, now) == 0 && now != w.copy_bytes;
      }
      break;
    }
    bool unwritable = false;
    for (Work& w : works) {
      // Judged again from what this run of the editor saved: a copy taken
      // back to its old text needs no keeping.
      w.changed = false;
      w.keep_copy = false;
      if (const int err = read_file(w.copy, false, w.edited); err != 0) {
        say(s, "cannot read the working copy " + w.copy + ": " + std::strerror(err));
        w.edited = w.copy_bytes;
      }
      if (w.edited == w.copy_bytes) continue;
      Merged merged = merge_edit(w.lines, w.edited);
      for (const Unwritable& u : merged.problems) {
        say(s, base_name(w.name) + ", line " + std::to_string(u.line) + ": " + u.what +
                   " cannot be written in Shift-JIS");
        unwritable = true;
      }
      w.next = std::move(merged.bytes);
      w.changed = merged.problems.empty() ? w.next != w.original : true;
      w.keep_copy = !merged.problems.empty();
    }
    if (!unwritable) break;
    if (ask_edit_again(s)) continue;
    // Left as they were: the files with problems keep their old bytes.
    for (Work& w : works) w.changed = w.changed && !w.keep_copy;
    status = 1;
    break;
  }

  for (Work& w : works) {
    if (!w.changed) continue;
    if (!write_back(s, w, dir.path())) {
      w.keep_copy = true;
      status = 1;
    }
  }
  for (const Work& w : works)
    if (w.keep_copy) say(s, "the edited copy of " + w.name + " is kept in " + w.copy);
  dir.tidy(works);
  if (status != 0 && s.wait_after_trouble) {
    std::fputs("Press RETURN to go on.", s.talk);
    std::fflush(s.talk);
    char line[64];
    if (!std::fgets(line, sizeof line, s.answers)) std::fputs("\n", s.talk);
  }
  return status;
}

}  // namespace edit
