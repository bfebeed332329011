// SPDX-License-Identifier: MIT
// The user's terminal as the PC-98 screen and keyboard. The console stream
// goes into a screen model; each flush draws what changed. Keys are read
// from the terminal and turned into PC-98 key data.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/posix/keys.h"
#include "platform/posix/terminfo.h"
#include "platform/keyboard.h"
#include "platform/render.h"
#include "platform/screen.h"

namespace platform {

class Terminal : public Console, public Keyboard {
 public:
  // The smallest terminal that shows the screen: rows 1 to 24 of the PC-98
  // screen, row 25 being one the system never writes.
  static constexpr int kMinRows = 24;
  static constexpr int kMinCols = 80;

  // Reads the terminal's description for TERM. Returns nullptr, with the
  // reason in error, when the terminal cannot show the screen.
  static std::unique_ptr<Terminal> open(const std::string& charset, std::string& error);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes the terminal over (raw keys, the full-screen buffer) and
  // restores it again. restore() may be called more than once.
  void start();
  void restore();

  // Called when Ctrl-C is read while break checking is on, after the
  // terminal has been restored; it ends the program.
  std::function<void()> on_break;
  // Console.
  void write(std::string_view bytes) override;
  void write_text(std::string_view bytes) override;
  void flush() override;
  void gotoxy(int x, int y) override;
  void clrscr() override;
  void suspend() override;
  void resume() override;
  void mark_choice(int x, int y) override { mark_ = HostCursor{x, y}; }

  // Keyboard.
  KeyData wait_key() override;
  KeyData sense_key() override;
  KeyData remove_key() override;

  const Screen& screen() const { return model_.screen(); }

 private:
  explicit Terminal(TerminalDescription description);

  void draw(bool whole);
  void draw_notice();
  void place_cursor(HostCursor at);
  void check_size();
  void measure_ambiguous_width();
  void emit(std::string_view bytes);
  // Reads what the terminal has sent, waiting at most timeout_ms (-1: until
  // something comes). False when nothing came.
  bool read_input(int timeout_ms);
  // The next key, waiting at most timeout_ms for it; handles the keys that
  // are the terminal's own business (redraw, break, resize) on the way.
  std::optional<HostKey> next_key(int timeout_ms);
  void on_resize();
  // Takes the terminal again after a stop; true when it did.
  bool take_back_if_continued();

  ScreenConsole model_;
  Screen shown_;  // what the terminal shows
  bool whole_pending_ = true;
  bool too_small_ = false;
  bool notice_shown_ = false;
  HostCursor host_cursor_{};
  bool cursor_placed_ = false;
  KeyDecoder::Millis drawn_at_ = 0;  // when the screen was last drawn
  std::optional<HostCursor> mark_;  // the marked choice, until the screen is cleared

  std::unique_ptr<Renderer> renderer_;
  TerminalDescription term_;  // its facts follow the size and the ambiguous width as found
  KeyDecoder keys_;
  bool active_ = false;
  bool width_measured_ = false;  // the ambiguous width is asked once per run
};

}  // namespace platform
