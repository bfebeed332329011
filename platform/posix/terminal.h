// SPDX-License-Identifier: MIT
// The POSIX host's terminal: its description from terminfo, its mode and
// signals, its size from the kernel, and keys decoded from the bytes it
// sends.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/native/terminal.h"
#include "platform/posix/keys.h"
#include "platform/posix/terminfo.h"

namespace platform {

class PosixTerminal : public Terminal {
 public:
  // Reads the terminal's description for TERM. Returns nullptr, with the
  // reason in error, when the terminal cannot show the screen.
  static std::unique_ptr<PosixTerminal> open(const std::string& charset, std::string& error);
  ~PosixTerminal() override;

  void restore() override;

 private:
  explicit PosixTerminal(TerminalDescription description);

  void take() override;
  void measure_ambiguous_width() override;
  std::optional<Size> read_size() override;
  void emit(std::string_view bytes) override;
  void read_input(int timeout_ms) override;
  [[noreturn]] void end_by_break() override;
  void take_keys(Millis now) override;
  int key_wait_ms(Millis now) const override { return decoder_.wait_ms(now); }
  void before_key() override;
  void before_draw() override { take_back_if_continued(); }

  // Takes the terminal again after a stop; true when it did.
  bool take_back_if_continued();

  TerminalDescription term_;  // the control strings; the facts are the base's
  KeyDecoder decoder_;
};

}  // namespace platform
