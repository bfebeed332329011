// SPDX-License-Identifier: MIT
// The data file menu over arbitrary directory contents: any names (data
// files or not, hidden, long, with any bytes), any first lines, files that
// cannot be opened, and any keys. The menu must list what the search finds,
// at most fifteen, show the cancel line below them, and hand back either a
// listed name or nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/names.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/testing/memfs.h"
#include "platform/testing/scripted_keyboard.h"
#include "src/sn_dat.h"

namespace {

constexpr int kScans[] = {platform::kScanEsc,
                          platform::kScanReturn,
                          platform::kScanUp,
                          platform::kScanLeft,
                          platform::kScanRight,
                          platform::kScanDown,
                          0x01,
                          0x3E};

// Keeps the screen as it stood when the menu first asked for a key.
class MenuKeyboard : public platform::ScriptedKeyboard {
 public:
  explicit MenuKeyboard(const platform::ScreenConsole& console) : console_(console) {}
  platform::KeyData wait_key() override {
    note_call();
    return ScriptedKeyboard::wait_key();
  }
  platform::KeyData sense_key() override {
    note_call();
    return ScriptedKeyboard::sense_key();
  }
  platform::KeyData remove_key() override {
    note_call();
    return ScriptedKeyboard::remove_key();
  }
  platform::Screen first;

 private:
  void note_call() {
    if (!seen_) {
      first = console_.screen();
      seen_ = true;
    }
    FUZZ_CHECK(++calls_ < 100'000);
  }
  const platform::ScreenConsole& console_;
  bool seen_ = false;
  long calls_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int entries = in.ConsumeIntegralInRange(0, 20);
  std::vector<std::uint8_t> flags;
  for (int i = 0; i < entries; ++i) flags.push_back(in.ConsumeIntegral<std::uint8_t>());

  platform::MemoryFileSystem fs;
  std::string previous;
  for (int i = 0; i < entries; ++i) {
    std::string name = in.ConsumeRandomLengthString(300);
    std::string content = in.ConsumeRandomLengthString(1000);
    // Every other entry a data file, so that most runs have a menu.
    if (flags[i] & 2) name += ".eds";
    if (name.empty() || fs.files.contains(name) || fs.symlinks.contains(name)) continue;
    // Some entries are symbolic links: to the entry before, or, with the
    // content as its target, most often to nothing.
    if (flags[i] & 4) {
      fs.symlinks[name] = (flags[i] & 8) && !previous.empty() ? previous : content;
    } else {
      fs.files[name] = content;
      if (flags[i] & 1) fs.unreadable[name] = true;
    }
    previous = name;
  }

  // The names the search finds, as it finds them (a link only when it leads
  // to a file), less those the system cannot hold whole (a NUL byte, or
  // longer than its name buffer), which it passes over rather than open
  // another file by a cut name.
  std::vector<std::string> listed;
  auto list = [&](const std::string& name) {
    if (name[0] != '.' && platform::matches_pattern("*.eds", name) && name.find('\0') == std::string::npos &&
        name.size() < eck::kNameSize)
      listed.push_back(name);
  };
  for (const auto& [name, content] : fs.files) list(name);
  for (const auto& [name, target] : fs.symlinks)
    if (fs.files.contains(fs.resolve(name))) list(name);
  std::sort(listed.begin(), listed.end());

  platform::ScreenConsole console;
  MenuKeyboard keyboard(console);
  // The keys: the input's bytes again, each naming one of the keys above.
  for (std::size_t i = 0; i < size; ++i) keyboard.push(kScans[data[i] % 8]);
  platform::ScopedServices installed({.console = &console, .keyboard = &keyboard, .files = &fs, .dirs = &fs});

  eck::DppFileGet menu;
  menu.f_def();
  const int stop = menu.df_getdfile();
  const int shown = std::min<int>(static_cast<int>(listed.size()), eck::kMaxDataFiles);

  FUZZ_CHECK(stop == 0 || stop == 1);
  FUZZ_CHECK(menu.df_count == shown);
  if (shown == 0) {
    FUZZ_CHECK(stop == 1);
    return 0;
  }
  if (stop == 0) {
    const std::string chosen(eck::text_of(menu.f_dataname));
    FUZZ_CHECK(std::find(listed.begin(), listed.begin() + shown, chosen) != listed.begin() + shown);
  }
  // The names on their rows and the cancel line under them.
  const platform::Screen& s = keyboard.first;
  for (int i = 0; i < shown; ++i) {
    const std::string& name = listed[i];
    const bool plain = name.size() <= 16 && std::all_of(name.begin(), name.end(), [](char c) {
                         return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
                       });
    if (plain) FUZZ_CHECK(s.text(5 + i, 16, static_cast<int>(name.size())) == name);
  }
  FUZZ_CHECK(s.at(16, 5 + shown).byte == ' ' && s.at(17, 5 + shown).byte != ' ');
  return 0;
}
