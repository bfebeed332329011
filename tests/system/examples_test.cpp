// SPDX-License-Identifier: MIT
// The example data files say what they show: each is checked as the run
// checks it, and its errors and log are what its comment promises.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host_services.h"
#include "platform/screen.h"
#include "platform/services.h"
#include "src/sn_main.h"
#include "tests/system/console_support.h"
#include "tests/system/run_support.h"

namespace eck::test {
namespace {

// Every wait is answered with RETURN.
class ReturnKeys : public platform::Keyboard {
 public:
  platform::KeyData wait_key() override { return {platform::kScanReturn, 0x0d}; }
  platform::KeyData sense_key() override { return {platform::kScanReturn, 0x0d}; }
  platform::KeyData remove_key() override { return {platform::kScanReturn, 0x0d}; }
};

struct Checked {
  int errors = 0;
  std::vector<std::string> log;
};

// The example checked from its file, or with its bytes handed to the checker
// under a name no file has, as an editor's unsaved text is.
Checked check_example(const std::string& name, bool as_text = false) {
  platform::ScreenConsole console;
  ReturnKeys keys;
  ErrorCapture errors;
  platform::ScopedServices installed({.console = &console,
                                      .keyboard = &keys,
                                      .files = &platform::host_files(),
                                      .dirs = &platform::host_dirs(),
                                      .process = &platform::host_process(),
                                      .errors = &errors});
  auto checker = std::make_unique<ControlMain>();
  if (as_text) {
    std::ifstream in(name, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    set_text(checker->f_dataname, "unsaved " + name);
    checker->ds_set_bytes(bytes);
  } else {
    set_text(checker->f_dataname, name);
  }
  checker->cm_cycle();
  Checked out;
  out.errors = checker->cb_errors;
  for (int i = 0; i < checker->cl_count && i < CheckLogfile::kLogLines; ++i)
    out.log.emplace_back(text_of(checker->cl_lines[static_cast<std::size_t>(i)]));
  EXPECT_EQ(errors.text(), "");
  return out;
}

TEST(ExamplesTest, EachExampleShowsWhatItSays) {
  struct Case {
    std::string name;
    int errors;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"eitango.eds", 0, {}},
      {"amari.eds", 0, {std::string(texts::kSurplusLines), std::string(texts::kSurplusHint)}},
      {"komento.eds", 2, {"コメント行が長すぎます。max 68 "}},
      {"hyoudai.eds", 1, {"データの表題が長すぎます。 max 20", "問題数が範囲外です。  max 600"}},
      {"tangen.eds",
       3,
       {"5 行　単元名に半角スペースが使われている", "6 行　単元名が長すぎる  max 半角20",
        std::string(texts::kCheckUnitCount)}},
      {"sentaku.eds",
       4,
       {"7 行　選択しに正解がありません", "12 行　文字数が多すぎる選択しがある  max 20",
        "17 行　選択しに正解がありません", "18 行  @の後に語がありません"}},
      {"kakikomi.eds",
       3,
       {"13 行 解答行 @ の含まれる語が不正です",
        "13 行　設問部分が不正。半角英字と（. ' ）以外が使われている",
        "18 行 解答行 @ の含まれる語が不正です",
        "18 行　設問部分が不正。半角英字と（. ' ）以外が使われている", "23 行　解答行の設問がありません"}},
      {"bunshou.eds",
       2,
       {"8 行　文末のマークは１トークンにしてください", "13 行　解答行の単語数が多すぎる      max 14"}},
      {"kazu.eds", 1, {std::string(texts::kLinesMissing), "2" + std::string(texts::kRealCount)}},
  };
  TempDir dir;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(ECK_SOURCE_DIR) / "examples"))
    std::filesystem::copy(entry.path(), dir.path() / entry.path().filename());
  for (const Case& c : cases) {
    for (bool as_text : {false, true}) {
      SCOPED_TRACE(c.name + (as_text ? " as text" : ""));
      const Checked got = check_example(c.name, as_text);
      EXPECT_EQ(got.errors, c.errors);
      EXPECT_EQ(got.log, c.log);
    }
  }
  // The example that reaches the limit stops in its third record.
  const Checked limit = check_example("genkai.eds");
  EXPECT_EQ(limit.errors, 12);
  EXPECT_EQ(limit.log.size(), 12u);  // four findings in each of three records
}

}  // namespace
}  // namespace eck::test
