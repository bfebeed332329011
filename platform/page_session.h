// SPDX-License-Identifier: MIT
// The page's services for one run of eck in a browser: the page's grid of
// cells as the PC-98 screen, its key and tap events as the keyboard, the
// folder the user picked (copied into the module's files, every read taken
// fresh from the folder where the browser allows, every write given back to
// it) and the editor it is given in place of a child program.
#pragma once

#include <memory>

#include "platform/services.h"

namespace platform {

class PageSession {
 public:
  // Installs the page's services on the calling thread; the current
  // directory is the picked folder's copy.
  PageSession();
  ~PageSession();
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  // The folder's files as the run reads and writes them.
  FileSystem& files();
  // The program eck starts on a data file, for the life of the session.
  void use_editor(Process& editor);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  Services saved_;
};

}  // namespace platform
