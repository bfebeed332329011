// SPDX-License-Identifier: MIT
// eck in a browser page: the run, which the page script starts. The picked
// folder's files stand in the module's current directory when they come.
#include <emscripten.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_services.h"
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

}  // namespace

extern "C" {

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

}
