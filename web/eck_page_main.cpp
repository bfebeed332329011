// SPDX-License-Identifier: MIT
// eck in a browser page: the calls the page script makes. The picked
// folder's files stand in the module's current directory when they come.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lint/lint_check.h"
#include "lint/lint_paths.h"
#include "lint/lint_report.h"
#include "platform/host_services.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "platform/page_session.h"
#include "src/sn_main.h"
#include "web/page_editor.h"

// The page's editor: the texts go with their lengths, since a data file's
// text may hold NUL characters. The saved text comes back in memory the
// caller frees, its length in *saved_size; 0 when the user closed the
// editor without saving.
EM_ASYNC_JS(char*, page_edit,
            (const char* name, const char* text, std::size_t text_size, const char* log, std::size_t log_size,
             const char* message, std::size_t* saved_size),
            {
              const decode = (p, n) => new TextDecoder().decode(HEAPU8.slice(p, p + n));
              const saved = await Module.page.edit(UTF8ToString(name), decode(text, text_size), decode(log, log_size),
                                                   UTF8ToString(message));
              if (saved === null) return 0;
              const bytes = new TextEncoder().encode(saved);
              const out = _malloc(bytes.length + 1);
              HEAPU8.set(bytes, out);
              HEAPU32[saved_size >> 2] = bytes.length;
              return out;
            });

namespace {

class PageEditorView : public page::EditorView {
 public:
  std::optional<std::string> edit(std::string_view name, std::string_view text, std::string_view log,
                                  std::string_view message) override {
    const std::string host = platform::host_files().host_name(name);
    const std::string message_text(message);
    std::size_t size = 0;
    char* saved = page_edit(host.c_str(), text.data(), text.size(), log.data(), log.size(), message_text.c_str(), &size);
    if (!saved) return std::nullopt;
    std::string out(saved, size);
    std::free(saved);
    return out;
  }
};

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

// The whole run of eck on the folder: from the menu when host_name is
// empty, else on that data file of the folder, as 'eck FILE' runs.
EMSCRIPTEN_KEEPALIVE void eck_run(const char* host_name) {
  platform::PageSession session;
  PageEditorView view;
  page::PageEditor editor(session.files(), view);
  session.use_editor(editor);
  const std::string name = host_name ? host_name : "";
  if (name.empty()) {
    eck::run_checker();
    return;
  }
  const std::vector<std::string> listed = platform::host_files().adopt_listing(std::vector<std::string>{name});
  eck::run_checker_on(listed[0]);
}

// The eck-lint check of every data file of the folder: the report in JSON
// (sarif 0) or SARIF (sarif 1), then a line feed and the summary line; the
// caller frees it.
EMSCRIPTEN_KEEPALIVE char* eck_lint(int sarif) {
  const Written w = lint_folder(sarif != 0);
  return c_string(w.report + "\n" + w.summary);
}

}
