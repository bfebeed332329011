// SPDX-License-Identifier: MIT
// The screens of a whole run of eck on this host, for the page's tests to
// hold the page against: eck runs in-process on the data files of a
// directory with the in-memory screen and a script of keys, and the screen
// as each key was taken is written as the cell words the page draws.
//
// usage: linux_screens DIR KEY...   (KEY: ArrowUp ArrowDown ArrowLeft
// ArrowRight Enter Escape, or one ASCII character)
// Output, JSON: {"screens": [[word, ...], ...], "keys_used": N,
// "dry": true when the run asked for more keys than given}.
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/web/page_cells.h"
#include "src/sn_main.h"

namespace {

using platform::KeyData;

KeyData key_named(const std::string& name) {
  if (name == "ArrowUp") return KeyData(platform::kScanUp, 0);
  if (name == "ArrowDown") return KeyData(platform::kScanDown, 0);
  if (name == "ArrowLeft") return KeyData(platform::kScanLeft, 0);
  if (name == "ArrowRight") return KeyData(platform::kScanRight, 0);
  if (name == "Enter") return KeyData(platform::kScanReturn, '\r');
  if (name == "Escape") return KeyData(platform::kScanEsc, 0x1b);
  return KeyData(platform::kScanOther, static_cast<unsigned char>(name[0]));
}

// Gives the script's keys and keeps the screen as each is taken; a run that
// asks for more gets ESC, which ends every list and answers every prompt.
class Keys : public platform::Keyboard {
 public:
  Keys(const platform::ScreenConsole& console, std::deque<KeyData> keys) : console_(console), keys_(std::move(keys)) {}
  KeyData wait_key() override { return take(); }
  KeyData sense_key() override { return next(); }
  KeyData remove_key() override { return take(); }

  std::vector<platform::PageCells> screens;
  int used = 0;
  bool dry = false;

 private:
  KeyData next() {
    if (keys_.empty()) {
      dry = true;
      return KeyData(platform::kScanEsc, 0x1b);
    }
    return keys_.front();
  }
  KeyData take() {
    const KeyData k = next();
    if (!keys_.empty()) {
      keys_.pop_front();
      ++used;
      platform::PageCells cells{};
      platform::page_cells(console_.screen(), converter_, cells);
      screens.push_back(cells);
    }
    return k;
  }
  const platform::ScreenConsole& console_;
  std::deque<KeyData> keys_;
  platform::Converter converter_;
};

class NoEditor : public platform::Process {
 public:
  int spawnlp(std::string_view, std::span<const std::string>) override { return 1; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || ::chdir(argv[1]) != 0) {
    std::fputs("usage: linux_screens DIR KEY...\n", stderr);
    return 2;
  }
  std::deque<KeyData> script;
  for (int i = 2; i < argc; ++i) script.push_back(key_named(argv[i]));
  platform::ScreenConsole console;
  Keys keys(console, std::move(script));
  NoEditor editor;
  platform::Services s;
  s.console = &console;
  s.keyboard = &keys;
  s.files = &platform::host_files();
  s.dirs = &platform::host_dirs();
  s.process = &editor;
  s.errors = &platform::host_errors();
  {
    platform::ScopedServices scope(s);
    eck::run_checker();
  }
  std::printf("{\"keys_used\": %d, \"dry\": %s, \"screens\": [", keys.used, keys.dry ? "true" : "false");
  for (std::size_t i = 0; i < keys.screens.size(); ++i) {
    std::printf("%s\n[", i ? "," : "");
    for (std::size_t c = 0; c < keys.screens[i].size(); ++c) std::printf("%s%u", c ? "," : "", keys.screens[i][c]);
    std::printf("]");
  }
  std::printf("]}\n");
  return 0;
}
