// SPDX-License-Identifier: MIT
// The user's terminal as the PC-98 screen and keyboard, on either host that
// runs as a program: the POSIX terminal and the Windows console. The console
// stream goes into a screen model; a flush draws what changed, at most once a
// display frame; keys are queued as PC-98 key data. While the terminal is
// smaller than the screen, a notice says so in place of the screen.
//
// This class does all of that; each host supplies only how bytes are
// written, how its input is read, its size, and how its mode is taken and
// given back.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/render.h"
#include "platform/screen.h"

namespace platform {

// Milliseconds of a steady clock: what the terminal's waits and the key
// decoding measure time by.
using Millis = std::int64_t;
Millis steady_ms();

// A key as the host's input gives it.
struct HostKey {
  enum class Kind : std::uint8_t {
    Key,     // an ordinary key
    Break,   // the interrupt key, Ctrl-C; ordinary while break checking is off
    Redraw,  // Ctrl-L: draw the whole screen again
  };
  Kind kind = Kind::Key;
  KeyData data;  // never empty
  bool operator==(const HostKey&) const = default;
};

class Terminal : public Console, public Keyboard {
 public:
  // The smallest terminal that shows the screen: rows 1 to 24 of the PC-98
  // screen, row 25 being one the system never writes.
  static constexpr int kMinRows = 24;
  static constexpr int kMinCols = 80;

  ~Terminal() override = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Takes the terminal over (raw keys, the full screen) and draws the
  // screen whole.
  void start();
  // Gives the terminal back as the user had it; may be called more than
  // once.
  virtual void restore() = 0;

  // Called when Ctrl-C ends the run (break checking on, or the window too
  // small to go on), after the terminal has been restored.
  std::function<void()> on_break;

  // Console.
  void write(std::string_view bytes) override { model_.write(bytes); }
  void write_text(std::string_view bytes) override { model_.write_text(bytes); }
  void flush() override;
  void gotoxy(int x, int y) override { model_.gotoxy(x, y); }
  void clrscr() override;
  void suspend() override;
  void resume() override { start(); }
  void mark_choice(int x, int y) override { mark_ = HostCursor{x, y}; }

  // Keyboard.
  KeyData wait_key() override;
  KeyData sense_key() override;
  KeyData remove_key() override;

  const Screen& screen() const { return model_.screen(); }

 protected:
  // what names the host's window in the too-small notice ("terminal",
  // "console window").
  Terminal(TerminalFacts facts, TerminalCaps caps, std::string what);

  struct Size {
    int rows = 0, cols = 0;
  };

  // What each host supplies.
  // Takes the host's terminal: raw keys, the full screen.
  virtual void take() = 0;
  // Finds how the terminal draws glyphs of ambiguous width (once a run, at
  // the first start), into facts().
  virtual void measure_ambiguous_width() = 0;
  // The window's size now; none when the host cannot tell.
  virtual std::optional<Size> read_size() = 0;
  // Writes bytes of the renderer's to the terminal.
  virtual void emit(std::string_view bytes) = 0;
  // Reads what the terminal sent, waiting at most timeout_ms (-1: until
  // something comes), and queues the keys it makes (push_key).
  virtual void read_input(int timeout_ms) = 0;
  // Ends the program after Ctrl-C ended the run, with the host's status
  // for that.
  [[noreturn]] virtual void end_by_break() = 0;
  // Queues the keys whose bytes came earlier and are whole by now; how long
  // until more of them are (-1: none waits). A host that reads whole keys
  // needs neither.
  virtual void take_keys(Millis) {}
  virtual int key_wait_ms(Millis) const { return -1; }
  // What the host has to see to before each key is looked for (a resize,
  // a continue), and before each drawing.
  virtual void before_key() {}
  virtual void before_draw() {}
  // The bytes that turn the screen shown into next; a host whose terminal
  // places glyphs in cells of its own draws more of it.
  virtual std::string frame(const Screen& shown, const Screen& next, HostCursor at, bool whole) {
    return renderer_->frame(shown, next, at, whole);
  }

  // For the hosts.
  void push_key(const HostKey& key) { keys_.push_back(key); }
  // Reads the size; true when it changed (the renderer is then made anew).
  bool check_size();
  void draw(bool whole);
  void place_cursor(HostCursor at);
  void renew_renderer() { renderer_ = std::make_unique<Renderer>(facts_, caps_); }
  TerminalFacts& facts() { return facts_; }
  const TerminalCaps& caps() const { return caps_; }
  Renderer& renderer() { return *renderer_; }
  bool active() const { return active_; }
  void set_active(bool on) { active_ = on; }
  bool too_small() const { return too_small_; }
  void draw_whole_next() { whole_pending_ = true; }
  HostCursor host_cursor() const { return host_cursor_; }
  bool cursor_placed() const { return cursor_placed_; }

 private:
  void draw_notice();
  // The next key, waiting at most timeout_ms (-1: until one comes); left at
  // the head of the queue. Handles the keys that are the terminal's own
  // business (redraw, break) on the way.
  std::optional<HostKey> next_key(int timeout_ms);

  ScreenConsole model_;
  Screen shown_;  // what the terminal shows
  bool whole_pending_ = true;
  bool too_small_ = false;
  bool notice_shown_ = false;
  HostCursor host_cursor_{};
  bool cursor_placed_ = false;
  Millis drawn_at_ = 0;             // when the screen was last drawn
  std::optional<HostCursor> mark_;  // the marked choice, until the screen is cleared
  std::deque<HostKey> keys_;

  TerminalFacts facts_;  // they follow the size and the ambiguous width as found
  TerminalCaps caps_;
  std::string what_;
  std::unique_ptr<Renderer> renderer_;
  bool active_ = false;
  bool width_measured_ = false;
};

// What each host gives the session (platform/host_session.h) that the one
// written in host_session.cpp sets up.
// The host's terminal, when standard input and output are one and it can
// show the screen; otherwise nullptr and the reason in error.
std::unique_ptr<Terminal> open_terminal(std::string& error);
// True when standard error writes to the terminal the screen is on:
// messages written meanwhile would land in the middle of the screen.
bool stderr_on_screen();
// From now on a signal that ends the run writes the messages held back.
void release_held_errors_when_ended();

}  // namespace platform
