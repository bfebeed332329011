// SPDX-License-Identifier: MIT
// A fresh temporary directory made the current one for the length of a test;
// the earlier current directory is put back after, and the host file
// system keeps no listing of it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/host_services.h"

namespace platform {

class TempCurrentDir {
 public:
  TempCurrentDir() : saved_(std::filesystem::current_path()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "eck-test-XXXXXX").string();
    if (mkdtemp(tmpl.data())) {
      path_ = tmpl;
      std::filesystem::current_path(path_);
    }
  }
  ~TempCurrentDir() {
    std::filesystem::current_path(saved_);
    std::error_code ec;
    if (path_.empty()) return;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
    host_files().adopt_listing({});
  }
  TempCurrentDir(const TempCurrentDir&) = delete;
  TempCurrentDir& operator=(const TempCurrentDir&) = delete;

  // Empty when no directory could be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path saved_;
  std::filesystem::path path_;
};

}  // namespace platform
