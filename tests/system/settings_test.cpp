// SPDX-License-Identifier: MIT
// The settings file: two integers that are not used, then the editor's
// program name.
#include <gtest/gtest.h>

#include <string>

#include "platform/services.h"
#include "platform/testing/memfs.h"
#include "src/sn_dat.h"

namespace eck {
namespace {

// Each case loads one file text through o_load and compares the editor name left in the options; a
// file that is present gives 0 even when it yields no usable name.
TEST(SettingsTest, EditorNameFromTheSettingsFile) {
  struct Case {
    const char* name;
    std::string file;
    std::string editor;
  };
  // The name limit is 13 bytes: a 14-byte name leaves an empty string, not its first 13 bytes. The
  // zero-byte case passes the length 10 because a plain literal would end at the zero.
  const Case cases[] = {
      {"one line", "0 0 vi\n", "vi"},
      {"three lines", "0\n0\nvi\n", "vi"},
      {"CR LF line ends", "0\r\n0\r\nvi\r\n", "vi"},
      {"tabs and blank lines", "\t1\n\n  -2\tjed", "jed"},
      {"signed integers", "+1 -1 ed\n", "ed"},
      {"further words", "0 0 vi -R data\n", "vi"},
      {"13 bytes", "0 0 abcdefghijklm\n", "abcdefghijklm"},
      {"14 bytes are refused, not cut", "0 0 abcdefghijklmn\n", ""},
      {"a zero byte in the name is refused, not cut", std::string("0 0 vi\0rm\n", 10), ""},
      {"two integers only", "0 0\n", ""},
      {"a name first", "vi 0 0\n", ""},
      {"one integer", "7 vi\n", ""},
      {"empty file", "", ""},
      {"0x1A ends the file", "0 0\x1Avi\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MemoryFileSystem fs;
    fs.files["eck.sys"] = c.file;
    // Declared after fs, so it is destroyed before the file system it points to.
    platform::ScopedServices installed({.files = &fs, .dirs = &fs});
    Options options;
    options.f_def();
    // With "old" in place, an empty result proves that the load cleared the name.
    set_text(options.o_editor, "old");
    EXPECT_EQ(options.o_load(), 0);
    EXPECT_EQ(text_of(options.o_editor), c.editor);
    EXPECT_EQ(fs.files.size(), 1u);  // only read
  }
}

TEST(SettingsTest, NoSettingsFileLeavesTheNameAsItWas) {
  platform::MemoryFileSystem fs;
  platform::ScopedServices installed({.files = &fs, .dirs = &fs});
  Options options;
  options.f_def();
  EXPECT_EQ(options.o_load(), 1);
  EXPECT_EQ(text_of(options.o_editor), "");
  // A name already set must survive the failed load, which the empty default above could not show.
  set_text(options.o_editor, "vi");
  EXPECT_EQ(options.o_load(), 1);
  EXPECT_EQ(text_of(options.o_editor), "vi");
}

}  // namespace
}  // namespace eck
