// SPDX-License-Identifier: MIT
// eck-lint --lsp: a language server on the standard streams. Data files
// an editor opens are checked as the Shift-JIS files the editor would
// write, with the whole-file view, and their findings published with
// ranges, codes, quick fixes and explanations.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace lint {

// The base protocol's framing: headers up to an empty line, one of them
// Content-Length, then that many bytes of JSON. Bytes are fed as they come;
// each whole message, and each header block that cannot be read, comes
// out once.
class MessageReader {
 public:
  struct Item {
    bool broken = false;  // true: the headers could not be read; text says why
    std::string text;     // the message's body, or why it is broken
  };
  static constexpr std::size_t kMaxHeader = 8 * 1024;
  static constexpr std::size_t kMaxBody = 64 * 1024 * 1024;

  void feed(std::string_view bytes) { buf_.append(bytes); }
  // The next whole message or broken header block; nullopt while more
  // bytes are needed.
  std::optional<Item> next();

 private:
  std::string buf_;
  std::size_t skip_ = 0;  // bytes of a body too large, still to pass over
};

// The server's state and its answers, apart from the streams: each message
// body handled gives its replies and notifications through send, and
// checks of changed documents wait in the server until run_pending.
class LanguageServer {
 public:
  using Send = std::function<void(const std::string& body)>;
  LanguageServer(Send send, std::string version);
  ~LanguageServer();
  LanguageServer(const LanguageServer&) = delete;
  LanguageServer& operator=(const LanguageServer&) = delete;

  void handle(std::string_view body);
  void broken(std::string_view why);
  // Checks each document changed since its last check and publishes its
  // findings; at most one check per document waits here.
  void run_pending();
  bool has_pending() const;
  // exit was received: the process ends with this status.
  std::optional<int> exit_status() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Serves on the standard streams until exit or the end of input; the
// process's exit status.
int run_language_server(const std::string& version);

}  // namespace lint
