// SPDX-License-Identifier: MIT
// One whole check cycle over the largest data file the rules allow (12
// units, 600 problems, every line at its length limit, no faults), beside
// the time it takes merely to read the same file's lines.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "platform/screen.h"
#include "platform/services.h"
#include "platform/testing/memfs.h"
#include "platform/textfile.h"
#include "src/sn_main.h"

// Every allocation of the program is counted, so that a benchmark can say
// how many a check cycle makes.
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The replaced operators take their memory from malloc and give it back to
// free, which the compiler cannot tell from a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Every key wait is answered with RETURN.
class ReturnKeys : public platform::Keyboard {
 public:
  platform::KeyData wait_key() override { return {platform::kScanReturn, 0x0d}; }
  platform::KeyData sense_key() override { return {platform::kScanReturn, 0x0d}; }
  platform::KeyData remove_key() override { return {platform::kScanReturn, 0x0d}; }
};

std::string repeat(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

std::string two_digits(int n) {
  return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// 68 bytes: the limit of question, answer and explanation lines.
std::string record(int k) {
  const int kind = k % 3;
  std::string out = std::to_string(k % 12) + " " + std::to_string(kind) + "\n";
  out += repeat("問", 34) + "\n";  // question line, 68 bytes
  if (kind == 0) {
    // 14 choices of 5 bytes, 83 bytes in all; the answer word is the first.
    std::string choices = "ch_00";
    for (int i = 1; i < 14; ++i) choices += " ch_" + two_digits(i);
    out += choices + "\n";
    out += "@ch_00" + repeat(" @qq", 11) + " " + std::string(17, 'w') + "\n";  // 12 question words
  } else if (kind == 1) {
    out += "\n";
    out += repeat("@abc ", 11) + "@abc " + std::string(8, 'x') + "\n";  // 12 question words
  } else {
    out += "\n";
    out += std::string(6, 'w') + repeat(" wwww", 12) + " .\n";  // 14 tokens, the last an end mark
  }
  out += repeat("説", 34) + "\n";  // explanation line, 68 bytes
  return out;
}

std::string largest_data_file() {
  std::string out = repeat("コ", 34) + "\n";  // comment line, 68 bytes
  out += repeat("題", 10) + " 600\n";         // title of 20 bytes, 600 problems
  out += "12\n";
  for (int u = 0; u < 12; ++u) out += repeat("単", 9) + two_digits(u) + "\n";  // 20 bytes
  for (int k = 0; k < 600; ++k) out += record(k);
  return out;
}

template <typename ConsoleType>
void BM_CheckCycle(benchmark::State& state) {
  platform::MemoryFileSystem fs;
  fs.files["max.eds"] = largest_data_file();
  ConsoleType console;
  ReturnKeys keys;
  platform::ScopedServices installed({.console = &console, .keyboard = &keys, .files = &fs, .dirs = &fs});
  auto checker = std::make_unique<eck::ControlMain>();
  eck::set_text(checker->f_dataname, "max.eds");
  const long allocations_before = g_allocations.load();
  for (auto _ : state) {
    checker->cm_cycle();
    benchmark::DoNotOptimize(checker->cb_errors);
  }
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - allocations_before), benchmark::Counter::kAvgIterations);
  if (checker->cb_errors != 0 || checker->cb_problem != 600) {
    state.SkipWithError("the largest data file did not check clean");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fs.files["max.eds"].size()));
}
BENCHMARK(BM_CheckCycle<platform::ScreenConsole>)
    ->Name("CheckCycle/ScreenConsole")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckCycle<platform::NullConsole>)
    ->Name("CheckCycle/NullConsole")
    ->Unit(benchmark::kMicrosecond);

// The same file's lines, read once through as a pass reads them.
void BM_ReadLines(benchmark::State& state) {
  platform::MemoryFileSystem fs;
  fs.files["max.eds"] = largest_data_file();
  platform::ScopedServices installed({.files = &fs});
  std::array<char, 240> line{};
  int lines = 0;
  for (auto _ : state) {
    platform::TextInput in;
    in.open("max.eds");
    lines = 0;
    while (in.read_line(line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  if (lines != 3015) state.SkipWithError("the file does not have 3015 lines");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fs.files["max.eds"].size()));
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
