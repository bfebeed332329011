// SPDX-License-Identifier: MIT
// The page shows its own texts in the browser's language by a table of its
// own script; what the programs' shared code writes in the page goes to the
// browser's console, in English.
#include <cstring>
#include <string>

#include "platform/translate.h"

namespace platform {

void start_translation() {}
const std::string& message_charset() {
  static const std::string utf8 = "UTF-8";
  return utf8;
}

// The C runtime's reasons are in English.
std::string reason_text(int error) { return std::strerror(error); }
std::string reason_text(const std::error_code& error) { return error.message(); }

const char* translate(const char* english) { return english; }
const char* translate_plural(const char* one, const char* many, unsigned long n) { return n == 1 ? one : many; }

}  // namespace platform
