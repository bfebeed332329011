// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/ending_signals.h"
#include "platform/host_services.h"
#include "platform/safe_write.h"
#include "platform/windows/wide.h"
#include "tests/platform/expecting_write.h"
#include "tests/windows/temp_dir.h"

namespace platform::windows {
namespace {

namespace fs = std::filesystem;

fs::path utf8_path(const std::string& name) { return fs::path(std::u8string(name.begin(), name.end())); }

void put(const std::string& name, const std::string& bytes) {
  std::ofstream(utf8_path(name), std::ios::binary) << bytes;
}

std::string get(const std::string& name) {
  std::ifstream in(utf8_path(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string read_all(InputFile& in) {
  std::string out;
  char buf[64];
  for (std::ptrdiff_t n; (n = in.read(buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

// Best fit would turn a character code page 932 lacks into a look-alike it
// has: the yen sign into '\', the broken bar into '|', which change what a
// name names. Such a character does not convert.
TEST(NameConversion, NoBestFit) {
  Converter c;
  for (const char* lacking : {"\xc2\xa5",
                              "a\xc2\xa5"
                              "b.eds",
                              "\xc2\xa6", "\xc2\xac", "\xe2\x88\x95"})
    EXPECT_EQ(c.utf8_to_cp932(lacking), std::nullopt) << lacking;
  EXPECT_EQ(c.utf8_to_cp932("ドリル１.eds"), "\x83h\x83\x8a\x83\x8b\x82P.eds");
  EXPECT_EQ(c.utf8_to_cp932("～"), "\x81\x60");
  EXPECT_EQ(c.cp932_to_utf8("\x83h\x83\x8a\x83\x8b\x82P.eds"), "ドリル１.eds");
  // Bytes the code page table has an entry for and that begin no Shift-JIS
  // character are refused, as by the system's byte classes.
  for (const char* none : {"\x80", "\xa0", "\xfd", "a\x81"}) EXPECT_EQ(c.cp932_to_utf8(none), std::nullopt);
}

// A text takes the JIS forms a name does not, in the middle of a line as
// alone; a character with no form refuses the whole line still.
TEST(NameConversion, TextTakesTheLinuxForms) {
  Converter c;
  EXPECT_EQ(c.utf8_to_cp932_text("a\xc2\xa5" "b\xe3\x80\x9c\xe3\x81\x82\xe2\x88\x92"), "a\\b\x81\x60\x82\xa0\x81\x7c");
  EXPECT_EQ(c.utf8_to_cp932_text("\xe3\x80\x9c\xf0\x9f\x98\x80"), std::nullopt);
  EXPECT_EQ(c.utf8_to_cp932_text("\xc2\x80\xe3\x80\x9c"), std::nullopt);
  EXPECT_EQ(c.utf8_to_cp932_text("\xe3\x80\x9c\xff"), std::nullopt);
}

TEST(HostDirectorySearch, OrdinaryFilesOnlyWithoutRegardToCaseSortedByBytes) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const char* name : {"b.eds", "A.EDS", "c.Eds", "d.txt", "x.edsx", ".dot.eds", "h.eds", "ドリル１.eds"})
    put(name, "x");
  fs::create_directory("e.eds");
  SetFileAttributesW(L"h.eds", FILE_ATTRIBUTE_HIDDEN);
  HostFiles files;
  FindRecord rec;
  ASSERT_EQ(files.findfirst("*.eds", 0, rec), 0);
  const std::vector<std::string> want = {"A.EDS", "b.eds", "c.Eds", "\x83h\x83\x8a\x83\x8b\x82P.eds"};
  EXPECT_EQ(rec.found, want);
  // eck says after the run how many the menu's search found: none is the
  // note of an empty folder, more than the menu lists the note of the rest.
  EXPECT_EQ(files.found_last(), want.size());
}

// A name with no code page 932 form is still listed, read and given its log.
TEST(HostDirectorySearch, NameWithoutShiftJisFormIsListedReadAndLogged) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string raw = "x\xc2\xa5.eds";  // UTF-8 of x¥.eds
  put(raw, "data");
  HostFiles files;
  FindRecord rec;
  ASSERT_EQ(files.findfirst("*.eds", 0, rec), 0);
  ASSERT_EQ(rec.found, std::vector<std::string>{raw});
  auto in = files.open_read(rec.found[0]);
  ASSERT_TRUE(in);
  EXPECT_EQ(read_all(*in), "data");
  auto log = files.create("x\xc2\xa5.log");
  ASSERT_TRUE(log);
  ASSERT_TRUE(log->write("found\r\n"));
  ASSERT_TRUE(log->close());
  EXPECT_EQ(get("x\xc2\xa5.log"), "found\r\n");
  EXPECT_FALSE(fs::exists("x\\.log"));
}

// Every UTF-16 string comes back whole from its UTF-8 form, a surrogate
// without its other half too (an NTFS name may hold one); bytes that are
// not UTF-8 become one U+FFFD for each broken sequence.
TEST(WideNames, EveryUtf16StringComesBackWhole) {
  const std::wstring cases[] = {L"", L"plain.eds", L"\x30c9\x30ea\x30eb.eds", L"x\xd83d\xde00y",
                                L"x\xd800y.eds", L"\xdc00", L"\xd800", L"\xdbff\xdbff\xdc00", L"\xdfff\xd800"};
  for (const std::wstring& w : cases) {
    const std::string n = narrow(w);
    EXPECT_EQ(widen(n), w) << n;
  }
  EXPECT_EQ(narrow(L"x\xd800y"), "x\xed\xa0\x80y");
  EXPECT_EQ(narrow(L"\xd83d\xde00"), "\xf0\x9f\x98\x80");
  const struct {
    const char* utf8;
    const wchar_t* wide;
  } bytes[] = {
      {"a\x80" "b", L"a\xfffd" L"b"},         {"\xc3", L"\xfffd"},
      {"\xe3\x81", L"\xfffd"},                {"\xe3\x81" "a", L"\xfffd" L"a"},
      {"\xc0\xaf", L"\xfffd\xfffd"},          {"\xf5\x80", L"\xfffd\xfffd"},
      {"\xf4\x90\x80\x80", L"\xfffd\xfffd\xfffd\xfffd"},
      {"\xe0\x80\x80", L"\xfffd\xfffd\xfffd"}, {"\xe3\x81\x82", L"\x3042"},
  };
  for (const auto& b : bytes) EXPECT_EQ(widen(b.utf8), b.wide) << b.utf8;
}

// A name with a lone surrogate, which a directory may hold, is listed, read,
// given its log and named again as the same file.
TEST(HostDirectorySearch, NameWithALoneSurrogateOpensAgain) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  HANDLE h = CreateFileW(L"x\xd800y.eds", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no such name can be made here";
  DWORD done = 0;
  WriteFile(h, "data", 4, &done, nullptr);
  CloseHandle(h);
  if (GetFileAttributesW(L"x\xd800y.eds") == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "the name was not kept as it was given";
  HostFiles files;
  FindRecord rec;
  ASSERT_EQ(files.findfirst("*.eds", 0, rec), 0);
  ASSERT_EQ(rec.found, std::vector<std::string>{"x\xed\xa0\x80y.eds"});
  auto in = files.open_read(rec.found[0]);
  ASSERT_TRUE(in);
  EXPECT_EQ(read_all(*in), "data");
  EXPECT_EQ(host_path(rec.found[0]).native(), L"x\xd800y.eds");
  EXPECT_EQ(host_string(fs::path(L"x\xd800y.eds")), rec.found[0]);
  auto log = files.create("x\xed\xa0\x80y.log");
  ASSERT_TRUE(log);
  ASSERT_TRUE(log->write("found\r\n"));
  ASSERT_TRUE(log->close());
  EXPECT_NE(GetFileAttributesW(L"x\xd800y.log"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesW(L"x\xfffdy.log"), INVALID_FILE_ATTRIBUTES);
}

TEST(HostFiles, OnlyOrdinaryFilesAreReadAndTheLogReplacesItsNameOnly) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  HostFiles files;
  fs::create_directory("sub.eds");
  EXPECT_FALSE(files.open_read("sub.eds"));
  EXPECT_FALSE(files.open_read("NUL"));
  EXPECT_FALSE(files.open_read("missing.eds"));

  put("a.log", "old log, longer than the new one\r\n");
  auto log = files.create("a.log");
  ASSERT_TRUE(log);
  ASSERT_TRUE(log->write("new\r\n"));
  ASSERT_TRUE(log->close());
  EXPECT_EQ(get("a.log"), "new\r\n");
  // Nothing is left beside it.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a.log", "bin", "sub.eds"}));

  auto onto_dir = files.create("sub.eds");
  ASSERT_TRUE(onto_dir);
  ASSERT_TRUE(onto_dir->write("x"));
  EXPECT_FALSE(onto_dir->close());
  EXPECT_FALSE(onto_dir->reason().empty());
}

// A file written again keeps what it carries besides its bytes (its
// attributes, here hidden; on Windows its access list and streams too), a
// data file and a log alike; a read-only one is refused and left as it was.
TEST(HostFiles, AFileWrittenAgainKeepsItsAttributes) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  put("d.eds", "old data");
  put("d.log", "old log");
  for (const wchar_t* name : {L"d.eds", L"d.log"}) ASSERT_TRUE(SetFileAttributesW(name, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_TRUE(replace_file("d.eds", "new data").ok());
  HostFiles files;
  auto log = files.create("d.log");
  ASSERT_TRUE(log);
  ASSERT_TRUE(log->write("new log"));
  ASSERT_TRUE(log->close());
  for (const wchar_t* name : {L"d.eds", L"d.log"}) {
    const DWORD attributes = GetFileAttributesW(name);
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << narrow(name);
  }
  EXPECT_EQ(get("d.eds"), "new data");
  EXPECT_EQ(get("d.log"), "new log");

  put("r.eds", "old data");
  ASSERT_TRUE(SetFileAttributesW(L"r.eds", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(replace_file("r.eds", "new data").error, EACCES);
  EXPECT_EQ(get("r.eds"), "old data");
  EXPECT_TRUE(GetFileAttributesW(L"r.eds") & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(L"r.eds", FILE_ATTRIBUTE_NORMAL);

  EXPECT_TRUE(replace_file("n.eds", "new").ok());
  EXPECT_EQ(get("n.eds"), "new");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bin", "d.eds", "d.log", "n.eds", "r.eds"}));
}

// A symbolic link at the log's name could lead the write into a data file:
// what it leads to keeps its bytes, and where the host shows the link as a
// reparse point (Windows does; Wine shows a plain file) the write is refused.
TEST(HostFiles, LogThroughALinkIsRefused) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  put("u1.eds", "data");
  if (!CreateSymbolicLinkW(L"u1.log", L"u1.eds", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
      !CreateSymbolicLinkW(L"u1.log", L"u1.eds", 0))
    GTEST_SKIP() << "no symbolic link can be made here";
  const DWORD attributes = GetFileAttributesW(L"u1.log");
  const bool shown_as_link =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  HostFiles files;
  auto log = files.create("u1.log");
  ASSERT_TRUE(log);
  ASSERT_TRUE(log->write("log"));
  EXPECT_EQ(log->close(), !shown_as_link);
  EXPECT_EQ(get("u1.eds"), "data");
}

// The file written is the one read: another file put at its name, or its
// bytes changed, refuse the write, also when it happens at the last moment;
// the hold around the write lets it end.
TEST(HostFiles, OnlyTheFileReadIsWritten) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  struct Case {
    const char* what;
    void (*meanwhile)();
    bool in_place;
    bool refused;
  };
  const Case cases[] = {
      {"untouched", [] {}, false, false},
      {"untouched, in place", [] {}, true, false},
      {"another file moved over it", [] { MoveFileExW(L"copy.eds", L"x.eds", MOVEFILE_REPLACE_EXISTING); },
       false, true},
      {"another file moved over it, in place",
       [] { MoveFileExW(L"copy.eds", L"x.eds", MOVEFILE_REPLACE_EXISTING); }, true, true},
      {"its bytes changed", [] { put("x.eds", "other bytes, longer"); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("x.eds", "old data");
    put("copy.eds", "old data");
    FileFacts read;
    ASSERT_EQ(file_facts(AT_FDCWD, "x.eds", true, read), 0);
    c.meanwhile();
    const WriteResult r = write_expecting("x.eds", "new data", read, c.in_place);
    EXPECT_EQ(r.error, c.refused ? WriteResult::kNotTheFileRead : 0) << r.reason();
    EXPECT_EQ(get("x.eds") == "new data", !c.refused);
  }
  // At the last moment before the new file takes the name.
  put("x.eds", "old data");
  put("copy.eds", "old data");
  FileFacts read;
  ASSERT_EQ(file_facts(AT_FDCWD, "x.eds", true, read), 0);
  set_write_moment_hook([](WriteMoment m) {
    if (m == WriteMoment::BeforeRename) MoveFileExW(L"copy.eds", L"x.eds", MOVEFILE_REPLACE_EXISTING);
  });
  ReplaceOptions options;
  options.expect = read.identity();
  EXPECT_EQ(replace_file("x.eds", "new data", options).error, WriteResult::kNotTheFileRead);
  set_write_moment_hook(nullptr);
  EXPECT_EQ(get("x.eds"), "old data");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bin", "x.eds"}));
  RemovedOnEndingSignal scratch(AT_FDCWD, "x.eds");
  EXPECT_TRUE(scratch.registered());
}

// A name that must hold nothing is not taken from a file there, nor from
// one made there at the last moment before the new file is moved there.
TEST(HostFiles, CreateOnlyNeverTakesTheNameOfAnotherFile) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  ReplaceOptions options;
  options.create_only = true;
  EXPECT_TRUE(replace_file("new.eds", "ours", options).ok());
  EXPECT_EQ(get("new.eds"), "ours");
  EXPECT_EQ(replace_file("new.eds", "again", options).error, EEXIST);
  EXPECT_EQ(get("new.eds"), "ours");
  set_write_moment_hook([](WriteMoment m) {
    if (m == WriteMoment::BeforeRename) put("x.eds", "theirs");
  });
  const WriteResult r = replace_file("x.eds", "ours", options);
  set_write_moment_hook(nullptr);
  EXPECT_EQ(r.error, EEXIST) << r.reason();
  EXPECT_EQ(get("x.eds"), "theirs");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(".")) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"bin", "new.eds", "x.eds"}));
}

}  // namespace
}  // namespace platform::windows
