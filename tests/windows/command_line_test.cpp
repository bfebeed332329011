// SPDX-License-Identifier: MIT
#include "platform/windows/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace platform::windows {
namespace {

// How the started program's start-up code splits the command line.
std::vector<std::wstring> split(const std::wstring& line) {
  int argc = 0;
  // The argument pointers lie inside the one block this call allocates, so each string is copied
  // out before the single LocalFree.
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
  std::vector<std::wstring> out;
  // A failed split gives an empty list, which equals none of the expected lists, so the comparison
  // fails without touching a null pointer.
  if (!argv) return out;
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
  LocalFree(argv);
  return out;
}

TEST(CommandLine, EveryArgumentComesBackWhole) {
  // Backslashes are literal to the splitter except in a run before a double quote, hence names
  // with them at the end, before a quote and doubled at the front. The empty name must come back
  // as an argument of its own, not vanish.
  const std::vector<std::wstring> names = {
      L"u1.eds",
      L"with space.eds",
      L"",
      L"\"quoted\"",
      L"a\"b",
      L"trailing\\",
      L"two trailing\\\\",
      L"back\\\"slash quote",
      L"\\\\server\\share\\x.eds",
      L"C:\\drills\\",
      L"&calc.exe",
      L"a^b^^c",
      L"%PATH%",
      L"!x!",
      L"|more",
      L"(paren) <in >out",
      L"tab\there",
      L"\x30c9\x30ea\x30eb\xff11.eds",
      L"-x.eds",
      L"   ",
  };
  for (const auto& name : names) {
    // The name stands between two others, so one that runs into its neighbour or splits in two
    // changes the list.
    const std::vector<std::wstring> args = {L"C:\\Program Files\\ed\\ed.exe", name, L"log.log"};
    EXPECT_EQ(split(command_line(args)), args) << command_line(args).size();
  }
}

TEST(CommandLine, ProgramNameIsQuotedWhole) {
  const std::vector<std::wstring> args = {L"C:\\a b\\ed.exe", L"x"};
  EXPECT_EQ(command_line(args), L"\"C:\\a b\\ed.exe\" x");
  EXPECT_EQ(split(command_line(args)), args);
}

TEST(BatchFiles, AreToldApartHoweverNamed) {
  struct Case {
    const wchar_t* name;
    bool batch;
  };
  // Windows drops trailing dots and spaces from a file name, so "edit.bat . ." still opens
  // edit.bat; in "a.bat\b.exe" only the last part counts.
  const Case cases[] = {
      {L"edit.bat", true},       {L"EDIT.BAT", true},      {L"edit.Cmd", true},   {L"C:\\tools\\e.cmd", true},
      {L"edit.bat.", true},      {L"edit.bat . .", true},  {L"edit.exe", false},  {L"edit", false},
      {L"bat", false},           {L"edit.batch", false},   {L"a.bat\\b.exe", false}, {L"notepad.exe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(runs_as_batch(c.name), c.batch) << c.name;
}

TEST(FindProgram, LooksAlongPathOnlyWithExeImplied) {
  const std::set<std::wstring> files = {L"C:\\bin\\ed.exe", L"D:\\tools\\ed.com", L"D:\\tools\\vi.exe",
                                        L".\\local.exe", L"C:\\bin\\x.bat"};
  auto exists = [&](const std::wstring& p) { return files.count(p) > 0; };
  // One entry is quoted and the last ones are empty; "vi" is found only if the quotes come off
  // D:\tools.
  const std::wstring path = L"C:\\bin;\"D:\\tools\";;";
  EXPECT_EQ(find_program(L"ed", path, exists), L"C:\\bin\\ed.exe");
  EXPECT_EQ(find_program(L"ed.com", path, exists), L"D:\\tools\\ed.com");
  EXPECT_EQ(find_program(L"vi", path, exists), L"D:\\tools\\vi.exe");
  // Not from the current directory unless the name says so.
  EXPECT_EQ(find_program(L"local", path, exists), std::nullopt);
  // A name with a directory part is looked up as given, not along the path, and still gets .exe
  // added.
  EXPECT_EQ(find_program(L".\\local", path, exists), L".\\local.exe");
  EXPECT_EQ(find_program(L"missing", path, exists), std::nullopt);
  EXPECT_EQ(find_program(L"", path, exists), std::nullopt);
}

}  // namespace
}  // namespace platform::windows
