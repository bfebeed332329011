// A whole run of the checker over an arbitrary data file: the menu, a check
// cycle, the log, the editor, a second cycle on the same file, the end. The
// screen is the in-memory one and every key is RETURN, so a cycle with
// errors starts the editor; the editor returns success the first time and
// fails the second, which ends the run.
//
// Whatever the file holds, the run must end, leave the data file as it was,
// write nothing but its log, keep the log within its thirty lines, and keep
// the screen whole.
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
  platform::MemoryFileSystem fs;
  fs.files[std::string(kData)] = input;
  fs.files["eck.sys"] = "0 0 ed\n";
  platform::ScreenConsole console;
  ReturnKeyboard keys;
  Editor editor;
  Errors errors;
  platform::ScopedServices installed(
      {.console = &console, .keyboard = &keys, .files = &fs, .dirs = &fs, .process = &editor, .errors = &errors});

  auto checker = std::make_unique<eck::ControlMain>();
  eck::run_checker(*checker);

  // Nothing written but the log, and the data file untouched.
  FUZZ_CHECK(fs.files[std::string(kData)] == input);
  FUZZ_CHECK(fs.files["eck.sys"] == "0 0 ed\n");
  for (const auto& [name, content] : fs.files) FUZZ_CHECK(name == kData || name == kLog || name == "eck.sys");
  FUZZ_CHECK(errors.kept.empty());

  // A cycle with errors leads to the editor once, then to its failure;
  // one without errors writes no log.
  const bool had_errors = checker->cb_errors != 0;
  FUZZ_CHECK(editor.runs == (had_errors ? 2 : 0));
  FUZZ_CHECK(fs.files.contains(std::string(kLog)) == had_errors);
  if (had_errors) {
    // At most thirty lines, each ended by CR LF and no longer than a line.
    const std::string& log = fs.files[std::string(kLog)];
    int lines = 0;
    for (std::size_t at = 0; at < log.size();) {
      const std::size_t end = log.find("\r\n", at);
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
