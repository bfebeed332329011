// SPDX-License-Identifier: MIT
// A whole run of the checker over an arbitrary data file: the menu, a check
// cycle, the log, the editor, a second cycle on the same file, the end. The
// screen is the in-memory one and every key is RETURN, so a cycle with
// errors starts the editor; the editor returns success the first time and
// fails the second, which ends the run.
//
// The directory's links are chosen by the input's length: none, the log
// name a hard link to the data file, the data file a symbolic link to the
// log name, the log name a hard link to another data file, or the log name
// a symbolic link to another data file.
//
// Whatever the file holds and however the names are linked, the run must
// end, leave every data file as it was, write nothing but its log (and no
// log where the log's name is the data file's own or a symbolic link), keep
// the log within its thirty lines, and keep the screen whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/testing/memfs.h"
#include "platform/testing/scripted_keyboard.h"
#include "src/sn_main.h"

namespace {

constexpr std::string_view kData = "data.eds";
constexpr std::string_view kLog = "data.log";
constexpr std::string_view kOther = "other.eds";

enum class Layout { Plain, LogIsData, DataLinksToLog, LogIsOther, LogLinksToOther, Count };

// True when text is message once or more, once per cycle that saved a log.
bool repeats(std::string_view text, std::string_view message) {
  if (text.empty() || text.size() % message.size() != 0) return false;
  for (std::size_t at = 0; at < text.size(); at += message.size())
    if (text.substr(at, message.size()) != message) return false;
  return true;
}

// The whole content of a file as the system reads it, through links.
std::string content(platform::MemoryFileSystem& fs, std::string_view name) {
  std::string all;
  auto in = fs.open_read(name);
  FUZZ_CHECK(in != nullptr);
  char buf[4096];
  for (std::ptrdiff_t n; (n = in->read(buf)) > 0;) all.append(buf, static_cast<std::size_t>(n));
  return all;
}

// RETURN, always waiting. A run that keeps asking for keys without end is
// a finding.
class ReturnKeyboard : public platform::Keyboard {
 public:
  platform::KeyData wait_key() override {
    count_call();
    return {platform::kScanReturn, 0};
  }
  platform::KeyData sense_key() override {
    count_call();
    return {platform::kScanReturn, 1};
  }
  platform::KeyData remove_key() override {
    count_call();
    return {};
  }

 private:
  void count_call() { FUZZ_CHECK(++calls_ < 1'000'000); }
  long calls_ = 0;
};

class Editor : public platform::Process {
 public:
  int spawnlp(std::string_view program, std::span<const std::string> args) override {
    FUZZ_CHECK(program == "ed");
    FUZZ_CHECK(args.size() == 3 && args[0] == "dummy" && args[1] == kData && args[2] == kLog);
    return runs++ == 0 ? 0 : 1;
  }
  int runs = 0;
};

class Errors : public platform::ErrorStream {
 public:
  void write(std::string_view text) override { kept += text; }
  std::string kept;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string data_name(kData), log(kLog), other(kOther);
  const std::string other_bytes = "another drill\n";
  const auto layout = static_cast<Layout>(size % static_cast<std::size_t>(Layout::Count));
  platform::MemoryFileSystem fs;
  fs.files["eck.sys"] = "0 0 ed\n";
  switch (layout) {
    case Layout::Plain:
      fs.files[data_name] = input;
      break;
    case Layout::LogIsData:
      fs.files[data_name] = input;
      fs.hard_link(data_name, log);
      break;
    case Layout::DataLinksToLog:
      fs.files[log] = input;
      fs.symlinks[data_name] = log;
      break;
    case Layout::LogIsOther:
      fs.files[data_name] = input;
      fs.files[other] = other_bytes;
      fs.hard_link(other, log);
      break;
    case Layout::LogLinksToOther:
      fs.files[data_name] = input;
      fs.files[other] = other_bytes;
      fs.symlinks[log] = other;
      break;
    case Layout::Count:
      break;
  }
  const bool log_refused = layout == Layout::LogIsData || layout == Layout::DataLinksToLog;
  const bool log_written = layout == Layout::Plain || layout == Layout::LogIsOther;
  platform::ScreenConsole console;
  ReturnKeyboard keys;
  Editor editor;
  Errors errors;
  platform::ScopedServices installed({.console = &console,
                                      .keyboard = &keys,
                                      .files = &fs,
                                      .dirs = &fs,
                                      .process = &editor,
                                      .errors = &errors});

  auto checker = std::make_unique<eck::ControlMain>();
  eck::run_checker(*checker);

  // Nothing written but the log, and every data file untouched.
  FUZZ_CHECK(content(fs, kData) == input);
  if (fs.files.contains(other)) FUZZ_CHECK(fs.files[other] == other_bytes);
  FUZZ_CHECK(fs.files["eck.sys"] == "0 0 ed\n");
  for (const auto& [name, bytes] : fs.files)
    FUZZ_CHECK(name == data_name || name == log || name == other || name == "eck.sys");

  // A cycle with errors leads to the editor once, then to its failure;
  // one without errors writes no log. A log that may not be written is
  // said to be so.
  const bool had_errors = checker->cb_errors != 0;
  FUZZ_CHECK(editor.runs == (had_errors ? 2 : 0));
  if (!had_errors || log_written) FUZZ_CHECK(errors.kept.empty());
  if (had_errors && log_refused)
    FUZZ_CHECK(
        repeats(errors.kept, "Cannot open ErrorRecord.\nno log written: its name is the data file's own\n"));
  if (had_errors && layout == Layout::LogLinksToOther)
    FUZZ_CHECK(repeats(errors.kept, "Cannot open ErrorRecord.\ndata.log: the name is a symbolic link\n"));
  // The log name linked to the other file stays so until a log is written
  // there, which gives it a file of its own.
  if (layout == Layout::Plain) FUZZ_CHECK(fs.files.contains(log) == had_errors);
  if (layout == Layout::LogIsOther) FUZZ_CHECK(fs.same_file(log, other) == !had_errors);
  if (had_errors && log_written) {
    // At most thirty lines, each ended by CR LF and no longer than a line.
    const std::string& text = fs.files[log];
    int lines = 0;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      FUZZ_CHECK(end != std::string::npos);
      FUZZ_CHECK(end - at <= 239);
      ++lines;
      at = end + 2;
    }
    FUZZ_CHECK(lines == checker->cl_count && lines <= 30);
  }
  check_pairs_whole(console.screen());
  return 0;
}
