// SPDX-License-Identifier: MIT
// Whole runs of the checker in-process: a temporary directory made the
// current one, data files and eck.sys written into it, editors as small
// shell scripts on PATH, the in-memory screen and a scripted keyboard that
// keeps the screen as it stood each time a key was taken.
//
// Texts in these tests are Shift-JIS like the system's; host file names are
// UTF-8 and are written as u8"" literals (see utf8()).
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dirsearch.h"
#include "platform/filesystem.h"
#include "platform/screen.h"
#include "platform/testing/scripted_keyboard.h"
#include "tests/system/console_support.h"

namespace eck {
class ControlMain;
}

namespace eck::test {

using platform::kScanDown;
using platform::kScanEsc;
using platform::kScanReturn;
using platform::kScanUp;

// A host (UTF-8) name from a u8"" literal, which keeps its UTF-8 bytes
// whatever the execution character set is.
std::string utf8(std::u8string_view text);

// A temporary directory, the current directory for the object's life; the
// earlier current directory is restored afterwards. bin/ in it stands first
// on PATH for the same time.
// A test whose stand-in editor is a shell script runs where the host has a
// shell; on Windows the editor's start is tried with a program of its own
// (tests/windows).
#ifdef _WIN32
#define ECK_NEEDS_SHELL() GTEST_SKIP() << "the stand-in editor is a shell script"
#else
#define ECK_NEEDS_SHELL() static_cast<void>(0)
#endif

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Names are host names, relative to the directory.
  void write(const std::string& name, std::string_view bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  void remove(const std::string& name) const;
  // An executable shell script under bin/, found along PATH by its name.
  void script(const std::string& name, std::string_view body) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path saved_cwd_;
  std::string saved_path_;
  bool had_path_ = false;
};

// A keyboard that keeps the screen each time a key is taken and then tells
// on_key which key of the script that was (from 0), so a test can change
// files at that moment.
class WatchingKeyboard : public ScreenKeepingKeyboard {
 public:
  using ScreenKeepingKeyboard::ScreenKeepingKeyboard;
  platform::KeyData wait_key() override;
  platform::KeyData remove_key() override;

  std::function<void(std::size_t)> on_key;

 private:
  // Tells on_key when a key of the script was taken.
  void after_take(bool took);
};

struct Outcome {
  std::vector<platform::Screen> keys;  // the screen as each key was taken, in order
  platform::Screen screen;             // the screen when the run had ended
  std::string errors;                  // what went to the standard error stream
};

// One whole run of the checker on the current directory. Each run fails the
// test when it asks for more keys than the script holds or leaves keys over.
struct Runner {
  // The host's files and directory search unless a test puts others here.
  platform::FileSystem* files = nullptr;
  platform::DirSearch* dirs = nullptr;
  std::function<void(std::size_t)> on_key;

  Outcome run(const std::vector<int>& keys) const;
  // The same on a checker object the test holds, to look at it afterwards.
  Outcome run_on(ControlMain& checker, const std::vector<int>& keys) const;

 private:
  Outcome drive(ControlMain* checker, const std::vector<int>& keys) const;
};

// ------------------------------------------------------------ data files

// Lines, each ended with a line feed.
std::string lines(std::initializer_list<std::string_view> all);
std::string lines(const std::vector<std::string>& all);

// The bytes of an error log holding these lines, each ended with CR LF.
std::string log_of(std::initializer_list<std::string_view> all);

// A problem record: code, question, choices, answer and explanation lines.
using Record = std::array<std::string, 5>;
// Good records of the three answer kinds for unit 0.
Record choice_record();
Record keyin_record();
Record sentence_record();

// A data file: a comment line, the title and declared number of problems,
// the unit count and unit names, then the records.
struct Drill {
  std::string comment = "中学一年 英語の復習";
  std::string title = "英単語ドリル";
  int problems = -1;  // -1: as many as there are records
  std::vector<std::string> units{"名詞"};
  std::vector<Record> records;

  std::vector<std::string> line_list() const;
  std::string text() const;
};

// ------------------------------------------------------------ the screen

// A field of the check screen: the text padded with blanks to its width.
inline std::string field(std::string_view text, std::size_t width) { return padded(text, width); }
// Columns 16 to 65 of a row: where the check screen's texts stand.
std::string row_text(const platform::Screen& screen, int row);
// A row of the per-line list: the line number in columns 16 to 19 and the
// message from column 20.
std::string list_row(int line, std::string_view message);

// A text of n bytes of letters, for lines at and over their limits.
std::string bytes(std::size_t n, char c = 'a');

// ------------------------------------------------------------ fixed texts

// The system's texts that the whole-run tests look for.
namespace texts {
inline constexpr std::string_view kBanner = " ★★  Ｔovik Ｄata Ｃhecker  ver. 2.00  ★★";
inline constexpr std::string_view kInfoLabel = "第２行 ﾃﾞｰﾀ情報";
inline constexpr std::string_view kCommentOk = "第１行　コメント　チェック　ＯＫ";
inline constexpr std::string_view kTokensOk = "第２行　トークン  チェック  ＯＫ";
inline constexpr std::string_view kTitleOk = "データの表題　チェック  ＯＫ";
inline constexpr std::string_view kCountOk = "問題数上限　チェック  ＯＫ";
inline constexpr std::string_view kCommentLong = "コメント行が長すぎます。";
inline constexpr std::string_view kCommentLongLog = "コメント行が長すぎます。max 68 ";
inline constexpr std::string_view kTitleLong = "データの表題が長すぎます。 max 20";
inline constexpr std::string_view kPressKey = "  何かキーを押して下さい。";
inline constexpr std::string_view kStoppedPressKey = "チェックは中断しました。何かキーを押して下さい。";
inline constexpr std::string_view kChecking = " 行 チェック中";
inline constexpr std::string_view kCycleDone = " 行までチェックしました";
inline constexpr std::string_view kCycleStopped = " 行でチェックは中断しました";
inline constexpr std::string_view kNoErrors = " ★★      Ｎｏ Ｅｒｒｏｒｓ             ★★";
inline constexpr std::string_view kPleaseCorrect = " ★★    データを修正して下さい          ★★";
inline constexpr std::string_view kStartEditor = "  エディターを起動 ";
inline constexpr std::string_view kEndSystem = "  システム の 終了 ";
inline constexpr std::string_view kNoEditor = "エディター登録がありません";
inline constexpr std::string_view kEditorFailed = "エディターが起動できません";
inline constexpr std::string_view kMenuHeading = "チェックするデータを選びなさい";
inline constexpr std::string_view kMenuCancel = " 選択を中止して終了する。";
inline constexpr std::string_view kMarker = "＞";
inline constexpr std::string_view kCountsAgree = " 実際の問題数とデータ情報が整合しています。";
inline constexpr std::string_view kLinesMissing = " データ情報が実際の問題数より多い。";
inline constexpr std::string_view kTooManyLines = " 実際の問題数がデータ情報より多い。";
inline constexpr std::string_view kRealCount = " が実際の問題数です。";
inline constexpr std::string_view kSurplusLines = " データ末の不要な行があります。";
inline constexpr std::string_view kSurplusHint = " データ末の不要な改行マークが原因のこともある";
inline constexpr std::string_view kCheckUnitCount = "コード数が正しいかも確認して下さい";
}  // namespace texts

}  // namespace eck::test
