// SPDX-License-Identifier: MIT
#include "platform/page_session.h"

#include <emscripten.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/host_services.h"
#include "platform/screen.h"
#include "platform/web/page_cells.h"

// The page's side of each call: the page script puts these functions on
// Module.page. A wait gives the browser back its event loop until the
// awaited event comes, so a page that waits for the user uses no processor.

// The next key or tap, waiting for one (see take_event for its number).
EM_ASYNC_JS(int, page_wait_event, (), { return await Module.page.waitEvent(); });
// The next key or tap without taking it, 0 when none waits.
EM_JS(int, page_peek_event, (), { return Module.page.peekEvent(); });
EM_JS(void, page_drop_event, (), { Module.page.dropEvent(); });
// Lets the page draw what it has been given before the run goes on.
EM_ASYNC_JS(void, page_yield, (), { await Module.page.yieldFrame(); });
EM_JS(void, page_draw, (const std::uint32_t* cells, int cursor_x, int cursor_y, int cursor_hidden, int bells), {
  Module.page.draw(HEAPU32.subarray(cells >> 2, (cells >> 2) + 2000), cursor_x, cursor_y, cursor_hidden, bells);
});
EM_JS(void, page_mark_choice, (int x, int y), { Module.page.markChoice(x, y); });
// The choices of the list that waits, offered to a finger too; a count of 0
// when none waits.
EM_JS(void, page_offer_choices, (int x, int y, int dx, int dy, int count),
      { Module.page.offerChoices(x, y, dx, dy, count); });
// Takes the file's bytes afresh from the picked folder into the module's copy.
EM_ASYNC_JS(void, page_refresh, (const char* name), { await Module.page.refresh(UTF8ToString(name)); });
// Gives a file just written back to the folder: the reason it could not be,
// as text the caller frees, or 0.
EM_ASYNC_JS(char*, page_store, (const char* name), {
  const why = await Module.page.store(UTF8ToString(name));
  return why ? Module.page.cString(why) : 0;
});
EM_JS(void, page_error, (const char* text), { Module.page.error(UTF8ToString(text)); });

namespace platform {

namespace {

std::string take_c_string(char* text) {
  std::string s = text ? text : "";
  std::free(text);
  return s;
}

// UTF-8 for the page: the text converted, or where it holds bytes that are
// not Shift-JIS, its ASCII characters with U+FFFD for each other byte.
std::string page_text(std::string_view sjis) {
  if (auto whole = thread_converter().cp932_to_utf8(sjis)) return std::move(*whole);
  std::string out;
  for (const char c : sjis) out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : "\xEF\xBF\xBD";
  return out;
}

// The events of the page, numbered: a character key is its code point (a
// key pressed with Ctrl the control character), a named key is negative, a
// tap on row r (from 1) is kTap - r.
constexpr int kKeyUp = -1, kKeyDown = -2, kKeyLeft = -3, kKeyRight = -4, kKeyEnter = -5, kKeyEscape = -6;
constexpr int kTap = -1000;

// The PC-98 key data of a key of the page, as the terminal host gives it
// for the same key.
KeyData key_of(int event) {
  switch (event) {
    case kKeyUp: return KeyData(kScanUp, 0);
    case kKeyDown: return KeyData(kScanDown, 0);
    case kKeyLeft: return KeyData(kScanLeft, 0);
    case kKeyRight: return KeyData(kScanRight, 0);
    case kKeyEnter: return KeyData(kScanReturn, '\r');
    case kKeyEscape: return KeyData(kScanEsc, 0x1b);
    default: break;
  }
  if (event > 0 && event < 0x80) return KeyData(kScanOther, static_cast<unsigned char>(event));
  return KeyData(kScanOther, 0);  // a key with no ASCII character: any key
}

class PageTerminal : public ScreenConsole, public Keyboard {
 public:
  void flush() override {}
  void mark_choice(int x, int y) override {
    mark_ = y;
    page_mark_choice(x, y);
  }
  void offer_choices(const ChoiceList& list) override {
    page_offer_choices(list.x, list.y, list.dx, list.dy, list.count);
  }

  KeyData wait_key() override {
    draw();
    for (;;) {
      if (auto k = from_tap()) return *k;
      if (auto k = take(page_wait_event())) return *k;
    }
  }

  // A sense that finds no key waiting and the screen as it stood at the
  // last such sense waits for a key: its caller is only asking again
  // and again, and has nothing to do until one comes. After a change the
  // page is let draw, and the answer is that no key waits.
  KeyData sense_key() override {
    draw();
    for (;;) {
      if (pending_) return *pending_;
      if (auto k = from_tap()) {
        pending_ = *k;
        return *k;
      }
      if (const int e = page_peek_event()) {
        page_drop_event();
        if (auto k = take(e)) {
          pending_ = *k;
          return *k;
        }
        continue;
      }
      if (!sensed_ || !(*sensed_ == screen())) {
        sensed_ = screen();
        page_yield();
        return {};
      }
      const int e = page_wait_event();
      if (auto k = take(e)) {
        pending_ = *k;
        return *k;
      }
    }
  }

  KeyData remove_key() override {
    if (!pending_) sense_key_now();
    const KeyData k = pending_.value_or(KeyData{});
    pending_.reset();
    mark_.reset();
    return k;
  }

 private:
  void sense_key_now() {
    while (!pending_) {
      const int e = page_peek_event();
      if (e == 0) return;
      page_drop_event();
      if (auto k = take(e)) pending_ = *k;
    }
  }

  // The key an event stands for, none for a tap that starts a walk to a
  // choice (from_tap then gives its keys) or a key that ends the run.
  std::optional<KeyData> take(int event) {
    if (event <= kTap) {
      const int row = kTap - event;
      if (!mark_) return KeyData(kScanReturn, '\r');  // a tap answers a key prompt
      tap_row_ = row;
      tap_distance_.reset();
      return std::nullopt;
    }
    if (event == 3 && break_checking() != 0) {
      page_error("eck: the run was ended with Ctrl-C");
      std::exit(130);
    }
    tap_row_.reset();
    mark_.reset();
    return key_of(event);
  }

  // A tap on a choice of a list moves the marker there a row at a time and
  // takes it; a tap beside the list, where the marker comes no nearer, only
  // moves it as far as it went.
  std::optional<KeyData> from_tap() {
    if (!tap_row_) return std::nullopt;
    if (!mark_) {
      tap_row_.reset();
      return std::nullopt;
    }
    const int distance = std::abs(*tap_row_ - *mark_);
    if (distance == 0) {
      tap_row_.reset();
      mark_.reset();
      return KeyData(kScanReturn, '\r');
    }
    if (tap_distance_ && distance >= *tap_distance_) {
      tap_row_.reset();
      return std::nullopt;
    }
    tap_distance_ = distance;
    const bool down = *tap_row_ > *mark_;
    mark_.reset();
    return down ? KeyData(kScanDown, 0) : KeyData(kScanUp, 0);
  }

  void draw() {
    const Screen& s = screen();
    if (s.revision() == drawn_revision_ && s.bells == drawn_bells_ && s.cursor_x == drawn_x_ &&
        s.cursor_y == drawn_y_ && drawn_)
      return;
    page_cells(s, converter_, cells_);
    page_draw(cells_.data(), s.cursor_x, s.cursor_y, s.cursor_hidden ? 1 : 0, s.bells);
    drawn_ = true;
    drawn_revision_ = s.revision();
    drawn_bells_ = s.bells;
    drawn_x_ = s.cursor_x;
    drawn_y_ = s.cursor_y;
  }

  Converter converter_;
  PageCells cells_{};
  bool drawn_ = false;
  std::uint64_t drawn_revision_ = 0;
  std::optional<Screen> sensed_;  // the screen at the last sense that found no key
  int drawn_bells_ = 0, drawn_x_ = 0, drawn_y_ = 0;
  std::optional<KeyData> pending_;  // sensed and not yet taken
  std::optional<int> mark_;         // the row of the marked choice while a list waits
  std::optional<int> tap_row_;      // the row of a tapped choice being walked to
  std::optional<int> tap_distance_;
};

// A file being written: the module's copy is written as the host writes
// files, and what closes well there is given to the folder.
class StoredFile : public OutputFile {
 public:
  StoredFile(std::unique_ptr<OutputFile> inner, std::string host_name)
      : inner_(std::move(inner)), host_name_(std::move(host_name)) {}
  bool write(std::string_view bytes) override { return inner_->write(bytes); }
  bool close() override {
    if (!inner_->close()) return false;
    reason_ = take_c_string(page_store(host_name_.c_str()));
    return reason_.empty();
  }
  std::string reason() const override { return reason_.empty() ? inner_->reason() : reason_; }

 private:
  std::unique_ptr<OutputFile> inner_;
  std::string host_name_;
  std::string reason_;
};

class PageFiles : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_read(std::string_view name) override {
    page_refresh(host_files().host_name(name).c_str());
    return host_files().open_read(name);
  }
  std::unique_ptr<OutputFile> create(std::string_view name) override {
    auto inner = host_files().create(name);
    if (!inner) return nullptr;
    return std::make_unique<StoredFile>(std::move(inner), host_files().host_name(name));
  }
  bool same_file(std::string_view a, std::string_view b) override { return host_files().same_file(a, b); }
};

class PageErrors : public ErrorStream {
 public:
  void write(std::string_view text) override { page_error(page_text(text).c_str()); }
};

}  // namespace

struct PageSession::Parts {
  PageTerminal terminal;
  PageFiles files;
  PageErrors errors;
};

PageSession::PageSession() : parts_(std::make_unique<Parts>()), saved_(services()) {
  Services s;
  s.console = &parts_->terminal;
  s.keyboard = &parts_->terminal;
  s.files = &parts_->files;
  s.dirs = &host_dirs();
  s.errors = &parts_->errors;
  services() = s;
}

PageSession::~PageSession() { services() = saved_; }

FileSystem& PageSession::files() { return parts_->files; }

void PageSession::use_editor(Process& editor) { services().process = &editor; }

}  // namespace platform
