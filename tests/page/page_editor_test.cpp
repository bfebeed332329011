// SPDX-License-Identifier: MIT
#include "web/page_editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/testing/memfs.h"

namespace page {
namespace {

// What the page's text box does to a value put into it: every line end,
// CR LF or a lone CR, becomes a line feed.
std::string through_text_box(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The user: each time the editor is shown, the next answer is made from
// the text the box holds; none left closes the editor without saving.
class ScriptedView : public EditorView {
 public:
  using Answer = std::function<std::optional<std::string>(const std::string& text)>;
  std::deque<Answer> answers;
  std::vector<std::string> messages, logs, names;

  std::optional<std::string> edit(std::string_view name, std::string_view text, std::string_view log,
                                  std::string_view message) override {
    names.emplace_back(name);
    logs.emplace_back(log);
    messages.emplace_back(message);
    if (answers.empty()) return std::nullopt;
    Answer a = std::move(answers.front());
    answers.pop_front();
    return a(through_text_box(text));
  }
};

const ScriptedView::Answer kSaveAsShown = [](const std::string& text) { return text; };

// The text with one line (counted from 0) put in place of another.
ScriptedView::Answer replace_line(std::size_t index, std::string line) {
  return [index, line](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) lines.push_back(text.substr(at, nl - at));
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i == index ? line : lines[i]) + "\n";
    return out + text.substr(at);
  };
}

struct EditorRun {
  platform::MemoryFileSystem files;
  ScriptedView view;
  int status = -1;

  void start(const std::string& data_bytes) {
    files.put_new("A.EDS", data_bytes);
    files.put_new("A.LOG", "line 1: \x83\x52\x83\x81\x83\x93\x83\x67\r\n");  // "コメント" in Shift-JIS
    PageEditor editor(files, view);
    const std::vector<std::string> args = {"eck-edit", "A.EDS", "A.LOG"};
    status = editor.spawnlp("eck-edit", args);
  }
  const std::string& data() { return files.files.at("A.EDS"); }
};

std::string every_byte() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

// Saved with nothing changed, every file keeps its bytes: NUL characters,
// bytes that are no Shift-JIS, carriage returns inside lines, a mix of
// line ends, no last line end, the 0x1A mark and what follows it.
TEST(PageEditor, SavingUnchangedKeepsEveryByte) {
  const std::string cases[] = {
      std::string("a\0b\r\nsecond line\r\n", 19),
      every_byte(),
      every_byte() + "\r\n" + every_byte() + "\n",
      "one\rtwo\r\nthree\r\r\nfour\r",
      "lf\nlf\ncrlf\r\nlast",
      "\x82\xA0\x82\xA2\r\n\x81\r\n\x82\r\n\xFF\xFE\r\n",
      "\r\n\r\n\n",
      std::string("x\r\n\x1A\0tail\r\n", 11),
      "",
  };
  for (const std::string& bytes : cases) {
    EditorRun run;
    run.view.answers = {kSaveAsShown};
    run.start(bytes);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.data(), bytes) << "a file of " << bytes.size() << " bytes changed";
  }
}

// A changed line is converted and ends as the file's lines do; every other
// line, however odd its bytes, keeps them.
TEST(PageEditor, OnlyTheChangedLineIsWrittenAnew) {
  const std::string nul_line("a\0b", 3);
  const std::string before = nul_line + "\r\nold\r\n" + every_byte() + "\r\nx\ry\r\n";
  EditorRun run;
  run.view.answers = {replace_line(1, "新しい")};
  run.start(before);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.data(), nul_line + "\r\n\x90\x56\x82\xB5\x82\xA2\r\n" + every_byte() + "\r\nx\ry\r\n");
  // The user saw the log as text, and the carriage return inside a line as
  // its stand-in.
  EXPECT_EQ(run.view.logs[0], "line 1: コメント\r\n");
  EXPECT_EQ(run.view.names[0], "A.EDS");
}

TEST(PageEditor, UnwritableCharacterWritesNothingAndNamesTheLine) {
  const std::string before = "first\r\nsecond\r\n";
  EditorRun run;
  run.view.answers = {replace_line(1, "smile \xF0\x9F\x98\x80"), replace_line(1, "mended")};
  run.start(before);
  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(run.view.messages.size(), 2u);
  EXPECT_EQ(run.view.messages[0], "");
  EXPECT_NE(run.view.messages[1].find("line 2: '\xF0\x9F\x98\x80' (U+1F600)"), std::string::npos)
      << run.view.messages[1];
  EXPECT_EQ(run.data(), "first\r\nmended\r\n");
}

TEST(PageEditor, ClosingWithoutSavingWritesNothing) {
  EditorRun run;
  run.start(std::string("a\0b\r\n", 5));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.data(), std::string("a\0b\r\n", 5));
  EXPECT_EQ(run.view.names.size(), 1u);
}

TEST(PageEditor, MissingDataFileIsNoEdit) {
  platform::MemoryFileSystem files;
  ScriptedView view;
  PageEditor editor(files, view);
  const std::vector<std::string> args = {"eck-edit", "GONE.EDS", "GONE.LOG"};
  EXPECT_EQ(editor.spawnlp("eck-edit", args), 2);
  EXPECT_TRUE(view.names.empty());
}

}  // namespace
}  // namespace page
