// SPDX-License-Identifier: MIT
// eck in a browser page: the calls the page script makes. The picked
// folder's files stand in the module's current directory when they come.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "lint/lint_check.h"
#include "lint/lint_paths.h"
#include "lint/lint_report.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/web/page_host.h"
#include "src/sn_main.h"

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
EMSCRIPTEN_KEEPALIVE char* eck_finding_lines(const char* host_name) { return c_string(finding_lines(host_name)); }

// The whole run of eck on the folder, as from the menu.
EMSCRIPTEN_KEEPALIVE void eck_run() {
  platform::PageSession session;
  eck::run_checker();
}

// The eck-lint check of every data file of the folder: the report in JSON
// (sarif 0) or SARIF (sarif 1), then a line feed and the summary line; the
// caller frees it.
EMSCRIPTEN_KEEPALIVE char* eck_lint(int sarif) {
  const Written w = lint_folder(sarif != 0);
  return c_string(w.report + "\n" + w.summary);
}

}
