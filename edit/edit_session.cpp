// SPDX-License-Identifier: MIT
#include "edit/edit_session.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include <sys/stat.h>

#include "edit/edit_editor.h"
#include "edit/edit_text.h"
#include "platform/edit_host.h"
#include "platform/ending_signals.h"
#include "platform/host_services.h"
#include "platform/safe_write.h"
#include "platform/text_out.h"
#include "platform/translate.h"

namespace edit {

namespace host = platform::edit_host;

namespace {

// A text for the terminal. The names in it come from a directory listing:
// a control character in one (ESC, and in a UTF-8 terminal the C1 codes)
// would act on the terminal, so each of its bytes is shown as \xHH.
std::string shown(const Session& s, std::string_view text) {
  std::string out;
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
  return out;
}

// A message for the terminal.
void say(const Session& s, const std::string& text) {
  platform::write_text(s.talk, "eck-edit: " + shown(s, text) + "\n");
  std::fflush(s.talk);
}

// One of eck-edit's own messages: translated, in the terminal's character
// set, with its places filled by names and reasons as they are.
void say(const Session& s, const char* format, std::initializer_list<std::string_view> texts) {
  say(s, platform::fill(platform::local_text(format), texts));
}

using host::read_file;
using platform::local_reason;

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
  platform::FileFacts loaded;  // the file as it was loaded (a data file's link followed)
  bool link_at_load = false;   // a symbolic link stood at the name
  std::string original;      // its bytes when the copy was made
  FileLines lines;
  std::string copy;          // the working copy's path
  std::string copy_bytes;    // what the copy held when the editor started
  std::string edited;        // what it holds after the editor
  std::string next;          // the file's new bytes
  std::string others;        // with lines that cannot be written: the other changes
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
  if (err == 0 && w.data) {
    platform::FileFacts own;
    w.link_at_load = platform::file_facts(AT_FDCWD, w.name, false, own) == 0 && host::is_link(w.name, own);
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
  w.loaded = facts;
  w.writable = w.writable && host::may_write(w.name, facts);
  w.lines = split_lines(w.original);
  return 0;
}

// A directory of the session's own, readable by the user alone, holding
// each copy under its file's own name; a name met twice goes into a
// numbered directory inside.
class CopyDir {
 public:
  CopyDir(const std::string& base, bool beside_file) : path_(host::make_private_directory(base, beside_file)) {}
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  std::string place(const std::string& name) {
    const std::string base = base_name(name);
    for (int n = 1;; ++n) {
      std::string dir = n == 1 ? path_ : path_ + host::path_separator() + std::to_string(n);
      if (n > 1 && !host::make_directory(dir)) return {};
      if (used_.insert(dir + host::path_separator() + base).second) return dir + host::path_separator() + base;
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
        host::remove_file(w.copy);
    }
    if (!kept) std::filesystem::remove_all(platform::host_path(path_), ec);
  }

 private:
  std::string path_;
  std::set<std::string> used_;
};

// How a run of the editor ended.
enum class EditorEnd {
  Ended,    // it ended well: the copies hold what the user saved
  Failed,   // it could not start or did not end well (said)
  Unknown,  // it ended at once and the user never said the edit was done (said)
};

// Asks the user to say when an editor that may have handed the file to a
// window still open is done with it; false when no answer comes.
bool wait_for_the_window(const Session& s, const std::string& name) {
  say(s,
      _("the editor ended within moments of its start and the copy of %s is unchanged: it may have handed the file "
        "to a window that is still open (as a tabbed editor does)"),
      {name});
  platform::write_text(s.talk, platform::local_text(_("Once the file is saved and that window or tab is closed, press RETURN: ")));
  std::fflush(s.talk);
  char line[64];
  if (std::fgets(line, sizeof line, s.answers)) return true;
  platform::write_text(s.talk, "\n");
  say(s, _("no answer came, so the copy of %s was not judged"), {name});
  return false;
}

// The editor on the given files. name and bytes are the first file's name
// and its copy's text when the editor started: an editor that may end
// before the user is done, and that ends within moments with that copy as
// it was, has shown nothing of what the user does, so the user is asked to
// say when the edit is done before the copies are read. The moments are
// ten seconds: on a slow or busy machine the editor's start and its
// hand-over to the window already open take several seconds, and with a
// shorter time the unchanged copy is taken for a file left as it was while
// the user still edits it in that window, whose edit then never reaches
// the data file.
EditorEnd run_editor(const Session& s, const std::vector<std::string>& files, const std::string& name,
                     const std::string& bytes) {
  constexpr auto kMoments = std::chrono::seconds(10);
  const bool split = files.size() > 1 && is_vi_family(s.editor, s.path.c_str());
  const std::vector<std::string> argv = editor_command(s.editor, files, split);
  const auto started = std::chrono::steady_clock::now();
  const int status = platform::run_and_wait(argv[0], argv);
  if (status == 0) {
    std::string now;
    if (host::editor_habits(s.editor).may_end_early && std::chrono::steady_clock::now() - started < kMoments &&
        read_file(files.front(), false, now) == 0 && now == bytes && !wait_for_the_window(s, name))
      return EditorEnd::Unknown;
    return EditorEnd::Ended;
  }
  const std::string why = status < 0 ? platform::why_not_started(argv[0], "VISUAL or EDITOR") : std::string();
  if (!why.empty())
    say(s, _("the editor '%s' could not be started: %s"), {s.editor, platform::local_text(why)});
  else if (status < 0)
    say(s, _("%s; set VISUAL or EDITOR to the editor you use"),
        {platform::run_end_note(s.editor, platform::last_run_end())});
  else
    say(s, platform::run_end_note(s.editor, platform::last_run_end()));
  return EditorEnd::Failed;
}

// A file the editor does not open, shown on the terminal before it starts:
// the text of its copy, each line indented.
void show_file(const Session& s, const Work& w) {
  say(s, _("the editor opens one file; %s reads:"), {w.name});
  std::string out;
  std::string_view text = w.copy_bytes;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out += "  " + shown(s, line) + "\n";
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  platform::write_text(s.talk, out);
  std::fflush(s.talk);
}

// Why an edited copy may be cut short, or empty when nothing says so. An
// editor that runs out of room while it saves may leave the copy cut and
// still end well (and the user may quit without saving after the error):
// a file system of the copies that is full now, or one with less room left
// than the copy's size while the copy has lost the line end its file's last
// line had, tells of such a save.
std::string why_maybe_cut(const Work& w, const std::string& copy_dir) {
  constexpr std::uint64_t kFull = 4096;  // less than a block of most file systems
  const std::optional<std::uint64_t> room = host::free_space(copy_dir);
  if (!room) return {};
  if (*room < kFull) return _("the file system of the working copies is full");
  const bool had_end = !w.lines.lines.empty() && !w.lines.ends.back().empty();
  if (had_end && !w.edited.empty() && w.edited.back() != '\n' && *room < w.edited.size())
    return _("it has lost the line end of its last line, and the file system of the working copies is nearly full");
  return {};
}

// The answers to the question after a change that cannot be written.
enum class Answer { EditAgain, Leave, WriteOthers };

// The question; with others, "write the others" is one of the answers. An
// answer that cannot be read leaves the files as they were.
Answer ask(const Session& s, bool others) {
  for (;;) {
    // The answers are the same letters in every language.
    platform::write_text(s.talk, platform::local_text(
                                     others ? _("What now? (e)dit again, (l)eave the file as it was, or (w)rite the "
                                                "others and keep those lines as they were [e]: ")
                                            : _("What now? (e)dit again, or (l)eave the file unwritten [e]: ")));
    std::fflush(s.talk);
    char line[64];
    if (!std::fgets(line, sizeof line, s.answers)) {
      platform::write_text(s.talk, "\n");
      return Answer::Leave;
    }
    const char c = line[0];
    if (c == '\n' || c == '\r' || c == 'e' || c == 'E') return Answer::EditAgain;
    if (c == 'l' || c == 'L') return Answer::Leave;
    if (others && (c == 'w' || c == 'W')) return Answer::WriteOthers;
  }
}

// A word for a shell command line: quoted unless it is plainly one word.
std::string shell_word(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word)
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("/._-+,:@%").find(c) != std::string_view::npos);
  if (plain && word[0] != '-') return word;
  std::string out = "'";
  for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The message of a kept copy: where it is, whether the editor changed it
// (start is its text when the editor started), that it is UTF-8 text, and
// the command that makes a data file of it.
void say_kept(const Session& s, const std::string& name, const std::string& copy, const std::string& start,
              bool exists) {
  std::string now;
  const bool unchanged = read_file(copy, false, now) == 0 && now == start;
  say(s,
      unchanged ? _("the copy of %1$s is kept, unchanged, in %2$s; it is UTF-8 text, and once every character in it "
                    "has a Shift-JIS form, this makes the data file of it: %3$s")
                : _("the edited copy of %1$s is kept in %2$s; it is UTF-8 text, and once every character in it has a "
                    "Shift-JIS form, this makes the data file of it: %3$s"),
      {name, copy, "eck-edit --convert " + shell_word(copy) + " " + shell_word(name) + (exists ? " --force" : "")});
}

// The directory a file is in, as a name to make files in.
std::string directory_of(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(platform::host_path(name), ec);
  std::string dir = platform::host_string((ec ? platform::host_path(name) : whole).parent_path());
  return dir.empty() ? std::string(".") : dir;
}

// A new file holding bytes, for a file's old text: beside the file when its
// directory takes it, else among the copies (a closed directory, a full
// disk). The errno value of the last failure when neither does.
std::string keep_old_text(const Work& w, const std::string& file, const std::string& copy_dir, int& err) {
  err = 0;
  for (const std::string& prefix : {file, copy_dir + host::path_separator() + base_name(w.name)}) {
    std::string backup = host::make_keeping_file(prefix);
    if (backup.empty()) {
      err = errno;
      continue;
    }
    const platform::WriteResult r = platform::replace_file(backup, w.original);
    if (r.ok()) return backup;
    host::remove_file(backup);
    err = r.error;
  }
  return {};
}

// A file with other hard links, or in a directory that takes no new file,
// is written over in place, so that every name sees the new text. Its old
// bytes are first kept in a file of their own (see keep_old_text), flushed
// to the disk, and removed only once the new bytes are all written. file is
// the file's own name: for a data file reached through a symbolic link, the
// name the link leads to.
bool write_in_place(const Session& s, const Work& w, const std::string& file, const std::string& copy_dir) {
  // Keeping the old text, the write over the file and the removal of the
  // old text's file are one step for the signals that end the run: none
  // leaves the file half written or the old text's file behind.
  platform::HoldEndingSignals hold;
  int err = 0;
  const std::string backup = keep_old_text(w, file, copy_dir, err);
  if (backup.empty()) {
    say(s, _("%s was not written: its old text could not be kept (%s)"), {w.name, platform::WriteResult{err}.reason()});
    return false;
  }
  platform::InPlaceOptions options;
  options.expect = w.loaded.identity();
  const platform::WriteResult r = platform::write_in_place(file, w.next, options);
  if (!r.ok()) {
    std::string now;
    if (read_file(file, true, now) == 0 && now == w.original) {
      host::remove_file(backup);
      say(s, _("%s was not written (%s)"), {w.name, r.reason()});
    } else {
      say(s, _("%1$s was not written whole (%2$s); its old text is kept in %3$s"), {w.name, r.reason(), backup});
    }
    return false;
  }
  host::remove_file(backup);
  return true;
}

// Why the file at the name is no longer the one that was loaded, or empty
// when it still is: its identity (device and inode) and, for a data file,
// whether a symbolic link stands at the name, as they were at the load.
std::string not_the_loaded_file(const Work& w) {
  platform::FileFacts own;
  const int err = platform::file_facts(AT_FDCWD, w.name, false, own);
  if (err != 0) return platform::reason_text(err);
  if (host::is_link(w.name, own) && !w.link_at_load) return _("a symbolic link took its place");
  platform::FileFacts now = own;
  if (w.link_at_load && platform::file_facts(AT_FDCWD, w.name, true, now) != 0)
    return _("its symbolic link leads nowhere now");
  if (!platform::same_file(now, w.loaded)) return _("another file took its place");
  return {};
}

bool write_back(const Session& s, const Work& w, const std::string& copy_dir) {
  if (!w.writable) {
    say(s, w.data ? _("%s is read-only; it was not written") : _("%s is read-only or a symbolic link; it was not written"),
        {w.name});
    return false;
  }
  if (w.present) {
    if (const std::string why = not_the_loaded_file(w); !why.empty()) {
      say(s, _("%s is not the file that was loaded (%s); it was not written"), {w.name, platform::local_text(why)});
      return false;
    }
  }
  // A file that another program changed meanwhile keeps that change.
  std::string now;
  const int err = read_file(w.name, w.data, now);
  if (w.present ? (err != 0 || now != w.original) : err != ENOENT) {
    say(s, _("%s was changed by another program while it was edited; it was not written"), {w.name});
    return false;
  }
  platform::FileFacts facts;
  if (w.present && platform::file_facts(AT_FDCWD, w.name, w.data, facts) == 0 && !host::may_write(w.name, facts)) {
    say(s, _("%s was made read-only while it was edited; it was not written"), {w.name});
    return false;
  }
  std::string file = w.name;
  if (w.data && w.link_at_load) {
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::canonical(platform::host_path(w.name), ec);
    if (!ec) file = platform::host_string(target);
  }
  if (w.data && w.present && facts.links > 1) return write_in_place(s, w, file, copy_dir);
  platform::ReplaceOptions options;
  if (w.data) options.links = platform::Links::ReplaceTarget;
  if (w.present) options.expect = w.loaded.identity();
  const platform::WriteResult r = platform::replace_file(w.name, w.next, options);
  // A directory that takes no new file: the file itself may still be
  // written, in place and with its old text kept first, as a file with
  // other links is.
  if ((r.error == EACCES || r.error == EPERM) && w.present && (w.data || facts.links <= 1))
    return write_in_place(s, w, file, copy_dir);
  if (!r.ok()) {
    if (r.kept.empty())
      say(s, _("%s was not written (%s)"), {w.name, r.reason()});
    else
      say(s, _("%1$s was not written whole (%2$s); its old text is kept in %3$s"), {w.name, r.reason(), r.kept});
    return false;
  }
  return true;
}

}  // namespace

// ------------------------------------------------ new data files

namespace {

// The example drill a new data file starts from: one problem of each
// answer kind (choices, key-in, sentence).
constexpr std::string_view kNewDrill =
    "中学一年 英語の復習 第一回\n"
    "英語ドリル 3\n"
    "2\n"
    "単語\n"
    "文\n"
    "0 0\n"
    "「りんご」を表す英単語を選びなさい。\n"
    "apple orange grape\n"
    "正解は @apple です。\n"
    "apple は数えられる名詞です。\n"
    "0 1\n"
    "「走る」を英語で書きなさい。\n"
    "\n"
    "I @run every morning .\n"
    "run の過去形は ran です。\n"
    "1 2\n"
    "「これは私の本です」を英語にしなさい。\n"
    "\n"
    "This is my book .\n"
    "my は「私の」を表します。\n";

// Why the target may not be written, or empty when it may; options get what
// the write must hold to, and real the facts of the file there (its link
// followed). A file there is written over only with --force; a symbolic
// link there counts as a file, and is written at its target (the link
// stays) only when that is an ordinary file. An absent target must still be
// absent when the new file takes its name.
std::string target_refusal(const std::string& target, const MakeOptions& make, platform::ReplaceOptions& options,
                           platform::FileFacts& real) {
  platform::FileFacts own;
  const int err = platform::file_facts(AT_FDCWD, target, false, own);
  if (err == ENOENT) {
    options.create_only = true;
    return {};
  }
  if (err != 0) return platform::reason_text(err);
  real = own;
  const bool link = host::is_link(target, own);
  if (link && platform::file_facts(AT_FDCWD, target, true, real) != 0)
    return _("it is a symbolic link that leads to no file");
  if ((real.mode & S_IFMT) != S_IFREG) return _("it is not an ordinary file");
  if (!make.force) return _("it exists; give --force to write over it");
  if (link) options.links = platform::Links::ReplaceTarget;
  options.expect = real.identity();
  return {};
}

// Writes the data file; false, with the reason said, when it was not. A
// data file with other hard links is written as the editor step writes
// one: in place, its old text kept until the new one is whole, so that
// every name holds the new text.
bool write_data_file(const Session& s, const std::string& target, const std::string& bytes,
                     const MakeOptions& make) {
  platform::ReplaceOptions options;
  platform::FileFacts real;
  if (const std::string why = target_refusal(target, make, options, real); !why.empty()) {
    say(s, _("%s was not written: %s"), {target, platform::local_text(why)});
    return false;
  }
  if (options.expect && real.links > 1) {
    Work w;
    w.name = target;
    w.data = true;
    w.present = true;
    w.loaded = real;
    std::string file = target;
    if (options.links == platform::Links::ReplaceTarget) {
      std::error_code ec;
      const std::filesystem::path to = std::filesystem::canonical(platform::host_path(target), ec);
      if (!ec) file = platform::host_string(to);
    }
    if (const int err = read_file(file, true, w.original); err != 0) {
      say(s, _("%s was not written (%s)"), {target, platform::WriteResult{err}.reason()});
      return false;
    }
    w.next = bytes;
    return write_in_place(s, w, file, s.temp_base);
  }
  const platform::WriteResult r = platform::replace_file(target, bytes, options);
  if (r.error == EEXIST && options.create_only) {
    say(s, _("%s was not written: another program made it meanwhile; give --force to write over it"), {target});
    return false;
  }
  if (!r.ok()) {
    say(s, _("%s was not written (%s)"), {target, r.reason()});
    return false;
  }
  return true;
}

// The line ends of a Shift-JIS text as --crlf asks.
std::string with_line_ends(std::string_view bytes, bool crlf) {
  if (!crlf) return std::string(bytes);
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) out += '\r';
    out += bytes[i];
  }
  return out;
}

void say_problems(const Session& s, const std::string& name, const std::vector<Unconvertible>& problems) {
  for (const Unconvertible& u : problems)
    say(s, _("%1$s, line %2$s, column %3$s: %4$s cannot be written in Shift-JIS"),
        {name, std::to_string(u.line), std::to_string(u.column), platform::local_text(u.what)});
}

}  // namespace

int new_data_file(const Session& s, const MakeOptions& make) {
  const std::string& target = s.files.at(0);
  {
    // Said before the editor starts, so no work goes into a file that could
    // not be written.
    platform::ReplaceOptions options;
    platform::FileFacts facts;
    if (const std::string why = target_refusal(target, make, options, facts); !why.empty()) {
      say(s, _("%s was not made: %s"), {target, platform::local_text(why)});
      return 1;
    }
  }
  CopyDir dir(s.temp_base, false);
  if (!dir.ok()) {
    say(s, _("cannot make a directory for the working copy in %s: %s"), {s.temp_base, local_reason(errno)});
    return 2;
  }
  std::vector<Work> works(1);
  Work& w = works[0];
  w.name = target;
  w.copy = dir.place(target);
  std::string start(kNewDrill);
  if (s.shift_jis_terminal) start = convert_text(kNewDrill, false).bytes;
  if (const int err = host::write_new(w.copy, start, true); err != 0) {
    say(s, _("cannot write the working copy %s: %s"), {w.copy, local_reason(err)});
    dir.tidy(works);
    return 2;
  }
  int status = 0;
  for (;;) {
    if (const EditorEnd end = run_editor(s, {w.copy}, target, start); end != EditorEnd::Ended) {
      status = 1;
      break;
    }
    if (const int err = read_file(w.copy, false, w.edited); err != 0) {
      say(s, _("cannot read the working copy %s: %s"), {w.copy, local_reason(err)});
      status = 1;
      break;
    }
    std::string bytes;
    if (s.shift_jis_terminal) {
      bytes = with_line_ends(w.edited, make.crlf);
    } else {
      Converted converted = convert_text(w.edited, make.crlf);
      if (!converted.problems.empty()) {
        say_problems(s, base_name(target), converted.problems);
        if (ask(s, false) == Answer::EditAgain) continue;
        say(s, _("%s was not made"), {target});
        status = 1;
        break;
      }
      bytes = std::move(converted.bytes);
    }
    if (!write_data_file(s, target, bytes, make)) status = 1;
    break;
  }
  w.keep_copy = status != 0;
  if (w.keep_copy) {
    platform::FileFacts facts;
    say_kept(s, target, w.copy, start, platform::file_facts(AT_FDCWD, target, false, facts) == 0);
  }
  dir.tidy(works);
  return status;
}

int convert_file(const Session& s, const std::string& text, const std::string& target, const MakeOptions& make) {
  std::string utf8;
  if (const int err = read_file(text, true, utf8); err != 0) {
    say(s, _("cannot read %s: %s"), {text, local_reason(err)});
    return 2;
  }
  const Converted converted = convert_text(utf8, make.crlf);
  if (!converted.problems.empty()) {
    say_problems(s, text, converted.problems);
    say(s, _("%s was not written: every character must have a Shift-JIS form"), {target});
    return 1;
  }
  return write_data_file(s, target, converted.bytes, make) ? 0 : 1;
}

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
    std::string first;
    read_file(s.files.front(), true, first);
    return run_editor(s, names, s.files.front(), first) == EditorEnd::Ended ? 0 : 1;
  }

  std::vector<Work> works(s.files.size());
  for (std::size_t i = 0; i < s.files.size(); ++i) {
    works[i].name = s.files[i];
    works[i].data = i == 0;
    if (const int err = load(works[i]); err != 0) {
      say(s, _("cannot read %s: %s"), {s.files[i], local_reason(err)});
      return 2;
    }
  }

  // The copies go where they have room: an editor that runs out of room
  // while it saves may leave a copy cut short and still end well. Twice
  // their size leaves room for the editor's own backup or swap file.
  std::uint64_t copies_size = 0;
  for (Work& w : works) {
    w.copy_bytes = copy_text(w.lines);
    copies_size += w.copy_bytes.size();
  }
  const std::string data_dir = directory_of(works[0].name);
  auto has_room = [&](const std::string& where) {
    const std::optional<std::uint64_t> room = host::free_space(where);
    return !room || *room >= 2 * copies_size;
  };
  CopyDir dir = [&] {
    if (!has_room(s.temp_base) && has_room(data_dir)) {
      // Hidden, beside the data file.
      CopyDir there(data_dir, true);
      if (there.ok()) return there;
    }
    return CopyDir(s.temp_base, false);
  }();
  if (!dir.ok()) {
    say(s, _("cannot make a directory for the working copies in %s: %s"), {s.temp_base, local_reason(errno)});
    return 2;
  }
  std::vector<std::string> copies;
  for (Work& w : works) {
    w.copy = dir.place(w.name);
    const int err = w.copy.empty() ? errno : host::write_new(w.copy, w.copy_bytes, w.writable);
    if (err != 0) {
      say(s, _("cannot write the working copy %s: %s"), {w.copy.empty() ? dir.path() : w.copy, local_reason(err)});
      dir.tidy(works);  // what was made of it goes with the directory
      return 2;
    }
    copies.push_back(w.copy);
  }
  // An editor that opens one file gets the data file's copy; the others
  // (the log) are shown first, to be read while it is edited.
  if (host::editor_habits(s.editor).one_file && copies.size() > 1) {
    for (std::size_t i = 1; i < works.size(); ++i) show_file(s, works[i]);
    copies.resize(1);
  }

  int status = 0;
  bool cut = false;
  for (;;) {
    cut = false;
    if (const EditorEnd end = run_editor(s, copies, works[0].name, works[0].copy_bytes); end != EditorEnd::Ended) {
      status = 1;
      // A copy the user may still be saving from a window still open is
      // kept, changed or not.
      for (Work& w : works) {
        std::string now;
        w.changed = false;
        w.keep_copy = (end == EditorEnd::Unknown && &w == &works[0]) ||
                      (read_file(w.copy, false, now) == 0 && now != w.copy_bytes);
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
        say(s, _("cannot read the working copy %s: %s"), {w.copy, local_reason(err)});
        w.edited = w.copy_bytes;
      }
      if (w.edited == w.copy_bytes) continue;
      if (const std::string why = why_maybe_cut(w, dir.path()); !why.empty()) {
        say(s, _("%s was not written: %s, so the editor may not have saved its copy whole"),
            {w.name, platform::local_text(why)});
        w.keep_copy = true;
        cut = true;
        continue;
      }
      Merged merged = merge_edit(w.lines, w.edited);
      for (const Unwritable& u : merged.problems) {
        say(s, _("%1$s, line %2$s: %3$s cannot be written in Shift-JIS"),
            {base_name(w.name), std::to_string(u.line), platform::local_text(u.what)});
        unwritable = true;
      }
      w.next = std::move(merged.bytes);
      w.others = std::move(merged.others);
      w.changed = merged.problems.empty() ? w.next != w.original : true;
      w.keep_copy = !merged.problems.empty();
    }
    if (!unwritable) break;
    const Answer answer = ask(s, true);
    if (answer == Answer::EditAgain) continue;
    // Left as they were, the files with problems keep their old bytes;
    // written with the others, only their lines that cannot be written do.
    // Either is an answer, not a failure: the program that started the
    // editor checks the files again.
    for (Work& w : works) {
      if (!w.keep_copy) continue;
      if (answer == Answer::WriteOthers) {
        w.next = std::move(w.others);
        w.changed = w.next != w.original;
      } else {
        w.changed = false;
      }
    }
    break;
  }

  if (cut) status = 1;
  for (Work& w : works) {
    if (!w.changed) continue;
    if (!write_back(s, w, dir.path())) {
      w.keep_copy = true;
      status = 1;
    }
  }
  bool kept = false;
  for (const Work& w : works)
    if (w.keep_copy) {
      say_kept(s, w.name, w.copy, w.copy_bytes, w.present || w.changed);
      kept = true;
    }
  dir.tidy(works);
  if ((status != 0 || kept) && s.wait_after_trouble) {
    platform::write_text(s.talk, platform::local_text(_("Press RETURN to go on.")));
    std::fflush(s.talk);
    char line[64];
    if (!std::fgets(line, sizeof line, s.answers)) platform::write_text(s.talk, "\n");
  }
  return status;
}

}  // namespace edit
