// SPDX-License-Identifier: MIT
// The language server's reader and its answers: whatever bytes an editor
// sends, cut into reads anywhere, the server never crashes and everything it
// sends is a JSON object of the protocol.
//
// The first byte chooses where the input is cut into reads; the rest is the
// input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "lint/lint_lsp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t cut = 1 + data[0] % 64;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

  lint::LanguageServer server(
      [](const std::string& body) {
        FUZZ_CHECK(body.starts_with("{\"") && body.ends_with("}"));
        FUZZ_CHECK(body.find("\"jsonrpc\":\"2.0\"") != std::string::npos);
      },
      "fuzz");
  lint::MessageReader reader;
  for (std::size_t at = 0; at < input.size() && !server.exit_status(); at += cut) {
    reader.feed(input.substr(at, cut));
    while (auto item = reader.next()) {
      if (item->broken)
        server.broken(item->text);
      else
        server.handle(item->text);
      if (server.exit_status()) break;
    }
    server.run_pending();
  }
  return 0;
}
