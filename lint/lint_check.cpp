// SPDX-License-Identifier: MIT
#include "lint/lint_check.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "lint/lint_codes.h"
#include "lint/lint_text.h"
#include "platform/console.h"
#include "platform/host_services.h"
#include "platform/services.h"
#include "platform/textfile.h"
#include "platform/translate.h"
#include "src/sn_chk.h"
#include "src/sn_main.h"

namespace lint {

namespace {

// Every wait for a key is answered at once with RETURN. Should a choice ever
// poll the keyboard, an ESC is waiting, which takes the last choice, so the
// check can never hang.
class AnsweringKeyboard : public platform::Keyboard {
 public:
  platform::KeyData wait_key() override { return {platform::kScanReturn, '\r'}; }
  platform::KeyData sense_key() override { return {platform::kScanEsc, 0x1B}; }
  platform::KeyData remove_key() override { return {platform::kScanEsc, 0x1B}; }
};

// A check starts no program.
class NoProcess : public platform::Process {
 public:
  int spawnlp(std::string_view, std::span<const std::string>) override { return 1; }
};

class KeptErrors : public platform::ErrorStream {
 public:
  void write(std::string_view text) override { kept += text; }
  std::string kept;
};

class Collector : public eck::FindingSink {
 public:
  explicit Collector(FileReport& report) : report_(report) {}
  void finding(int line, std::string_view text, bool warning) override {
    report_.findings.push_back({line, std::string(text), warning, 0, {}});
    if (warning) ++report_.warnings;
  }

 private:
  FileReport& report_;
};

// Reads the whole file through the system's file service, piece by piece,
// and tells whether it looks like UTF-8; false when it cannot be opened or
// read.
bool stream_encoding(const std::string& sys_name, bool& utf8) {
  auto in = platform::services().files->open_read(sys_name);
  if (!in) return false;
  Utf8Guess guess;
  std::array<char, 64 * 1024> buf;  // filled by each read before it is looked at
  for (;;) {
    std::ptrdiff_t n = in->read(buf);
    if (n < 0) return false;
    if (n == 0) break;
    if (!guess.feed({buf.data(), static_cast<std::size_t>(n)})) break;  // settled: not UTF-8
  }
  utf8 = guess.result();
  return true;
}

// The messages one to a line. The report names the data file already, so a
// host message that begins with its name ("x.eds: not an ordinary file")
// loses that part.
void split_messages(const std::string& text, std::string_view file, std::vector<Message>& out) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (line.size() > file.size() + 2 && line.starts_with(file) && line.substr(file.size(), 2) == ": ")
      line.remove_prefix(file.size() + 2);
    if (!line.empty()) out.push_back({std::string(line)});
    start = end + 1;
  }
}

// Gives each finding the text of the line it is placed at, read as the
// check reads lines from the bytes the check read, or for a file too large
// to be held in memory from the file; it is read only as far as the last
// such line.
void add_line_texts(eck::ControlMain& cm, std::vector<Finding>& findings) {
  int last = 0;
  for (const Finding& f : findings) last = std::max(last, f.place);
  if (last == 0) return;
  platform::TextInput in;
  if (cm.ds_source == eck::DataScan::Source::Memory)
    in.open_bytes(cm.ds_bytes);
  else if (!in.open(eck::text_of(cm.f_dataname)))
    return;
  std::array<char, eck::kLineSize> buf;  // filled by each read before it is looked at
  for (int n = 1; n <= last; ++n) {
    std::size_t length = 0;
    if (!in.read_line(buf, length)) break;
    for (Finding& f : findings)
      if (f.place == n) f.line_text.assign(buf.data(), length);
  }
}

}  // namespace

struct Runner::Impl {
  Impl(platform::FileSystem& files, platform::DirSearch& dirs)
      : services({&console, &keyboard, &files, &dirs, &process, &errors}) {}
  explicit Impl(std::unique_ptr<platform::HostFiles> own) : Impl(*own, *own) { host = std::move(own); }

  // Roots the host's files at the target's directory, opened afresh only
  // when it is another than the last file's. 0, or the errno value of the
  // failure.
  int enter(const std::string& dir) {
    if (!host || (root && dir == root_path)) return 0;
    root = std::make_unique<platform::OpenDirectory>(dir, platform::OpenDirectory::Use::Files);
    root_path = dir;
    if (root->fd() < 0) {
      int error = root->error();
      root.reset();
      host->set_root(AT_FDCWD);
      return error;
    }
    host->set_root(root->fd());
    return 0;
  }

  std::unique_ptr<platform::HostFiles> host;  // when the runner checks the host's files
  std::unique_ptr<eck::ControlMain> checker;  // made for the first file
  std::unique_ptr<platform::OpenDirectory> root;
  std::string root_path;
  platform::NullConsole console;
  AnsweringKeyboard keyboard;
  NoProcess process;
  KeptErrors errors;
  platform::ScopedServices services;
};

Runner::Runner() : impl_(std::make_unique<Impl>(std::make_unique<platform::HostFiles>())) {}
Runner::Runner(platform::FileSystem& files, platform::DirSearch& dirs)
    : impl_(std::make_unique<Impl>(files, dirs)) {}
Runner::~Runner() = default;

Message fixed_message(const char* english) { return {english, english, {}}; }

namespace {

Message with_reason(const std::string& reason, const std::error_code& error, const char* format) {
  return {format ? platform::fill(format, {reason}) : reason, format, error};
}

}  // namespace

// The formats for tools carry the reason as the C library gives it in the C
// locale this program runs in: English.
Message reason_message(const std::error_code& error, const char* format) {
  return with_reason(error.message(), error, format);
}

Message reason_message(int error, const char* format) {
  return with_reason(std::strerror(error), std::error_code(error, std::generic_category()), format);
}

FileReport unreadable_report(const std::string& path, Message message) {
  FileReport r;
  r.path = path;
  r.readable = false;
  r.messages.push_back(std::move(message));
  return r;
}

FileReport Runner::check(const Target& target, bool write_log) { return check(target, write_log, false); }

namespace {

// Marks the findings of the whole-file view that the check as eck runs it
// has not made: both go through the file in the same order, so each of the
// check's findings is met once, at its line and with its text.
void mark_unreached(std::vector<Finding>& whole, const std::vector<Finding>& reached) {
  std::vector<bool> used(reached.size(), false);
  for (Finding& f : whole) {
    f.reached = false;
    for (std::size_t i = 0; i < reached.size(); ++i) {
      if (used[i] || reached[i].line != f.line || reached[i].text != f.text || reached[i].warning != f.warning)
        continue;
      used[i] = true;
      f.reached = true;
      break;
    }
  }
}

}  // namespace

FileReport Runner::check(const Target& target, bool write_log, bool whole) {
  if (whole) {
    FileReport own = check(target, write_log, false);
    if (!own.readable) return own;
    auto cm = std::make_unique<eck::ControlMain>();
    FileReport report;
    report.path = own.path;
    report.not_shift_jis = own.not_shift_jis;
    Collector collector(report);
    cm->f_def();
    eck::set_text(cm->f_dataname, target.sys_name);
    cm->cl_sink = &collector;
    cm->ds_whole = true;
    // Read once for every pass, as the check above read it.
    cm->ds_load();
    impl_->errors.kept.clear();
    cm->cm_cycle();
    report.errors = cm->cb_errors;
    report.line = cm->cb_line;
    place_findings(report, cm->ds_headlines, cm->f_problems);
    mark_unreached(report.findings, own.findings);
    report.log = own.log;
    report.log_failed = own.log_failed;
    report.messages = std::move(own.messages);
    return report;
  }
  if (int error = impl_->enter(target.dir); error != 0)
    return unreadable_report(target.path(), reason_message(error));
  if (target.sys_name.size() >= eck::kNameSize)
    return unreadable_report(target.path(), fixed_message(N_("the file name is too long")));
  FileReport report;
  report.path = target.path();
  // The names of the file's listing decide how its name, and its log's,
  // reach the host.
  if (impl_->host && target.names) {
    if (target.names != names_) impl_->host->use_names(target.names);
    names_ = target.names;
    listing_.reset();
  } else if (impl_->host && target.listing && target.listing != listing_) {
    impl_->host->adopt_listing(*target.listing);
    listing_ = target.listing;
    names_.reset();
  }
  // One checker object serves every file the runner checks, set back as
  // it is built before each.
  if (impl_->checker)
    impl_->checker->cm_reset();
  else
    impl_->checker = std::make_unique<eck::ControlMain>();
  eck::ControlMain* const cm = impl_->checker.get();
  cm->f_def();
  eck::set_text(cm->f_dataname, target.sys_name);
  // The file is read once, for the look at its encoding and for every pass
  // of the check; a file too large for that is read by each of them. eck
  // lists a data file it cannot open but never checks it; neither does
  // this, and no log is written for it.
  using Load = platform::FileBytes::Load;
  const Load loaded = cm->ds_load();
  if (loaded == Load::Read) {
    const std::span<const char> bytes = cm->ds_bytes.bytes();
    report.not_shift_jis = looks_like_utf8({bytes.data(), bytes.size()});
  } else if (loaded != Load::TooLarge || !stream_encoding(target.sys_name, report.not_shift_jis)) {
    return unreadable_report(report.path, fixed_message(N_("cannot be read")));
  }

  Collector collector(report);
  cm->cl_sink = &collector;
  impl_->errors.kept.clear();

  cm->cm_cycle();

  report.errors = cm->cb_errors;
  report.line = cm->cb_line;
  report.interrupted = cm->cb_errors > eck::kErrorLimit;
  place_findings(report, cm->ds_headlines, cm->f_problems);
  add_line_texts(*cm, report.findings);
  if (cm->ds_unreadable) report.readable = false;
  // A log over the report would lose the report, or, written in place,
  // mix the two.
  const bool over_report = cm->cb_errors != 0 && write_log && log_over_report(target);
  if (cm->cb_errors != 0 && write_log && !over_report) {
    // A log that could not be written fails the run; one whose name is the
    // data file's own is refused, which the messages say.
    const int saved = cm->cl_save();
    if (saved == 0) {
      // Files that are not the host's take names as the system holds them.
      const std::string_view log = eck::text_of(cm->f_logname);
      report.log = target.prefix + (impl_->host ? impl_->host->host_name(log) : std::string(log));
    }
    if (saved == 1) report.log_failed = true;
  }
  split_messages(impl_->errors.kept, target.host_name, report.messages);
  if (over_report) {
    report.log_failed = true;
    report.messages.push_back({"Cannot open ErrorRecord."});
    report.messages.push_back(fixed_message(N_("no log written: its name is the report's")));
  }
  cm->cl_sink = nullptr;
  return report;
}

bool Runner::log_over_report(const Target& target) const {
  if (!report_file_ || !impl_->host) return false;
  platform::FileFacts log;
  const std::string name = impl_->host->host_name(eck::log_name_of(target.sys_name));
  return platform::file_facts(impl_->host->root(), name, true, log) == 0 && platform::same_file(log, *report_file_);
}

}  // namespace lint
