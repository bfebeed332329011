// SPDX-License-Identifier: MIT
// The data file menu over a directory of many data files on disk: the
// search lists and sorts every name, the menu reads and shows the first
// fifteen. Measured from the search to the menu's first key wait (the key
// cancels it), with the host's files and the in-memory screen; the terminal's
// own drawing is not part of it. Names of plain ASCII, Japanese names in
// UTF-8 that the search converts to Shift-JIS, and Japanese names written in
// Shift-JIS on the host, which the search holds in their own bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host_services.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "src/sn_dat.h"

namespace {

// Every key wait is answered with ESC, which takes the cancel line.
class EscKeys : public platform::Keyboard {
 public:
  platform::KeyData wait_key() override { return {platform::kScanEsc, 0x1b}; }
  platform::KeyData sense_key() override { return {platform::kScanEsc, 0x1b}; }
  platform::KeyData remove_key() override { return {platform::kScanEsc, 0x1b}; }
};

enum Names { kAscii, kUtf8, kShiftJis };

// The stem of the names, in the host's bytes. (This file's own texts are
// compiled to Shift-JIS, so the UTF-8 one is spelt as UTF-8 explicitly.)
std::string stem(int names) {
  if (names == kAscii) return "drill";
  if (names == kShiftJis) return "ドリル";
  const char8_t utf8[] = u8"ドリル";
  return std::string(reinterpret_cast<const char*>(utf8));
}

// A directory of count small data files, removed when it goes.
class Drills {
 public:
  Drills(int count, int names) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "eck-menu-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return;
    path_ = tmpl;
    for (int i = 0; i < count; ++i) {
      char number[16];
      std::snprintf(number, sizeof number, "%05d", i);
      const std::string name = stem(names) + number + ".eds";
      std::ofstream(path_ / name, std::ios::binary) << "comment\r\ntitle 1\r\n1\r\n";
    }
  }
  ~Drills() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void BM_Menu(benchmark::State& state) {
  const Drills drills(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (drills.path().empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  platform::OpenDirectory dir(drills.path().string(), platform::OpenDirectory::Use::Listing);
  platform::HostFiles files;
  files.set_root(dir.fd());
  platform::ScreenConsole console;
  EscKeys keys;
  platform::ScopedServices installed(
      {.console = &console, .keyboard = &keys, .files = &files, .dirs = &files});
  int shown = 0;
  for (auto _ : state) {
    eck::DppFileGet menu;
    menu.f_def();
    menu.df_getdfile();
    shown = menu.df_count;
    benchmark::DoNotOptimize(console.screen());
  }
  state.counters["rows"] = shown;
}

}  // namespace

BENCHMARK(BM_Menu)
    ->ArgNames({"files", "names"})
    ->Args({10, kAscii})
    ->Args({1000, kAscii})
    ->Args({10000, kAscii})
    ->Args({10000, kUtf8})
    ->Args({10000, kShiftJis})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
