// SPDX-License-Identifier: MIT
// The page's check of every file, a module of its own: it never waits for
// the user, so it is built without the unwinding the run's key waits need,
// which makes every call of the run slower. The page puts the folder's
// files in its current directory before each call. Its calls are exported
// by the link's list of them (web/CMakeLists.txt).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "lint/lint_check.h"
#include "lint/lint_paths.h"
#include "lint/lint_report.h"

namespace {

char* c_string(const std::string& s) {
  auto* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (p) std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// The text a reporter writes, with the run's summary line.
struct Written {
  std::string report;
  std::string summary;
};

Written lint_folder(bool sarif) {
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buf, &size);
  Written w;
  if (!out) return w;
  std::unique_ptr<lint::Reporter> reporter;
  if (sarif)
    reporter = std::make_unique<lint::SarifReporter>(out, ECK_VERSION);
  else
    reporter = std::make_unique<lint::JsonReporter>(out, ECK_VERSION);
  lint::RunCounts counts;
  // The one thread of the page checks the files one after another.
  {
    lint::Runner runner;
    const lint::Expanded found = lint::expand_path(".", false);
    for (const lint::Target& t : found.targets) {
      const lint::FileReport r = runner.check(t, false);
      counts.add(r);
      reporter->file(r);
    }
  }
  reporter->finish();
  std::fclose(out);
  w.report.assign(buf, size);
  std::free(buf);
  w.summary = counts.line();
  return w;
}

// The lines of a data file that its findings are about, as eck-lint places
// them, separated by commas.
std::string finding_lines(std::string_view host_name) {
  lint::Runner runner;
  const lint::Expanded found = lint::expand_path(".", false);
  std::string out;
  for (const lint::Target& t : found.targets) {
    if (t.host_name != host_name) continue;
    for (const lint::Finding& f : runner.check(t, false).findings) {
      if (f.place <= 0) continue;
      if (!out.empty()) out += ',';
      out += std::to_string(f.place);
    }
  }
  return out;
}

}  // namespace

extern "C" {

// The lines the editor marks in the named data file of the folder; the
// caller frees the text.
char* eck_finding_lines(const char* host_name) { return c_string(finding_lines(host_name)); }

// The eck-lint check of every data file of the folder: the report in JSON
// (sarif 0) or SARIF (sarif 1), then a line feed and the summary line; the
// caller frees it.
char* eck_lint(int sarif) {
  const Written w = lint_folder(sarif != 0);
  return c_string(w.report + "\n" + w.summary);
}

}
