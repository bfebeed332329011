// SPDX-License-Identifier: MIT
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/edit_host.h"
#include "platform/host_services.h"
#include "platform/safe_write.h"
#include "platform/windows/environment.h"
#include "platform/windows/user_only.h"
#include "platform/windows/wide.h"
#include "tests/windows/temp_dir.h"

namespace platform::windows {
namespace {

namespace fs = std::filesystem;

// Writable is what opening the file for writing says: a file with the
// read-only attribute is not, an ordinary one is, and judging leaves the
// file's bytes alone.
TEST(EditHost, WritableIsWhatTheFileLetsTheUserDo) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "ordinary");
    const std::string name = read_only ? "r.eds" : "w.eds";
    std::ofstream(name, std::ios::binary) << "data";
    if (read_only) {
      ASSERT_TRUE(SetFileAttributesW(widen(name).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    FileFacts facts;
    ASSERT_EQ(file_facts(AT_FDCWD, name, true, facts), 0);
    EXPECT_EQ(edit_host::may_write(name, facts), !read_only);
    std::string now;
    ASSERT_EQ(edit_host::read_file(name, true, now), 0);
    EXPECT_EQ(now, "data");
    if (read_only) SetFileAttributesW(widen(name).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// The working copies' directory is made with an access list of its own,
// which lets the user alone in and takes nothing from the directory above;
// so it may stand beside the data file too, when the temporary directory
// has no room for the copies.
// (Wine keeps no access list of a directory: it shows one made from the
// directory's Unix mode, so the list given is what is looked at.)
TEST(EditHost, CopiesDirectoryIsTheUsersAlone) {
  UserOnly access;
  ASSERT_NE(access.descriptor(), nullptr);
  ASSERT_NE(access.attributes(), nullptr);
  EXPECT_EQ(access.attributes()->lpSecurityDescriptor, access.descriptor());
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(access.descriptor(), &control, &revision));
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(access.descriptor(), &present, &acl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(acl, nullptr);
  ASSERT_EQ(acl->AceCount, 1);
  void* ace = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, &ace));
  const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
            OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(allowed->Mask, static_cast<DWORD>(FILE_ALL_ACCESS));
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user.data(), size, &size));
  CloseHandle(token);
  EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&allowed->SidStart), reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));

  // The directories are made with it: under the temporary directory, and
  // (when that has no room) hidden beside the data file. The temporary
  // directory is one of the test's own, named by TMP: eck-edit.exe's test,
  // which may run meanwhile in the same Wine prefix, takes every copies'
  // directory in the prefix's temporary directory for one eck-edit.exe
  // left behind.
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::wstring saved_tmp = environment(L"TMP");
  ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", dir.path().c_str()));
  const std::string made = edit_host::make_private_directory("", false);
  SetEnvironmentVariableW(L"TMP", saved_tmp.empty() ? nullptr : saved_tmp.c_str());
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(fs::is_directory(host_path(made)));
  EXPECT_EQ(host_path(made).parent_path(), dir.path());
  EXPECT_TRUE(host_path(made).filename().native().starts_with(L"eck-edit."));
  RemoveDirectoryW(widen(made).c_str());
  const std::string beside = edit_host::make_private_directory(host_string(dir.path()), true);
  ASSERT_FALSE(beside.empty());
  EXPECT_EQ(host_path(beside).parent_path(), dir.path());
  EXPECT_TRUE(host_path(beside).filename().native().starts_with(L".eck-edit."));
  const DWORD attributes = GetFileAttributesW(widen(beside).c_str());
  EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
              (attributes & FILE_ATTRIBUTE_HIDDEN));
}

}  // namespace
}  // namespace platform::windows
