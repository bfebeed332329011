// SPDX-License-Identifier: MIT
// The messages by the C library's gettext and the catalog of the build or
// of the installation. The language is the one the locale variables name
// for messages, looked up in a locale object of its own: the program's
// locale stays as it is, and with it every check and conversion, and the
// C library's own texts (strerror) stay as that locale has them.
#include <langinfo.h>
#include <libintl.h>
#include <locale.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/posix/own_directory.h"
#include "platform/translate.h"

namespace platform {

namespace {

constexpr const char* kDomain = "eck";
locale_t g_messages = nullptr;
// The messages' language with UTF-8 text, for the C library's reasons.
locale_t g_reasons = nullptr;
std::string g_charset = "ANSI_X3.4-1968";

bool has_catalog(const std::string& dir) {
  struct stat st {};
  return ::stat((dir + "/ja/LC_MESSAGES/eck.mo").c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The directory the catalogs are in: the one beside the program, as a
// build and an installation under any prefix lay them out (bin/../share/locale,
// or share/locale in the program's own directory of a build), else the
// one the installation was built for.
std::string catalog_dir() {
  if (const std::string dir = own_directory(); !dir.empty())
    for (const std::string& candidate : {dir + "../share/locale", dir + "share/locale"})
      if (has_catalog(candidate)) return candidate;
  return ECK_LOCALEDIR;
}

}  // namespace

void start_translation() {
  if (g_messages) return;
  // Nothing but the messages' language: the character set of the
  // translations is always UTF-8, as the programs write text.
  {
#if defined(__SANITIZE_ADDRESS__)
    // The C library's newlocale keeps a copy of LOCPATH, where that is
    // set, that it never frees: the leak checker is told not to count it.
    __lsan::ScopedDisabler c_library_keeps_it;
#endif
    g_messages = ::newlocale(LC_MESSAGES_MASK, "", nullptr);
    if (g_messages)
      if (const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr))
        g_reasons = ::newlocale(LC_MESSAGES_MASK, "", utf8);
    if (const locale_t ctype = ::newlocale(LC_CTYPE_MASK, "", nullptr)) {
      g_charset = ::nl_langinfo_l(CODESET, ctype);
      ::freelocale(ctype);
    }
  }
  if (!g_messages) return;  // a locale this system lacks: English
  const std::string dir = catalog_dir();
  ::bindtextdomain(kDomain, dir.c_str());
  ::bind_textdomain_codeset(kDomain, "UTF-8");
}

const std::string& message_charset() { return g_charset; }

std::string reason_text(int error) {
  return g_reasons ? std::string(::strerror_l(error, g_reasons)) : std::string(std::strerror(error));
}

std::string reason_text(const std::error_code& error) {
  // The file system's errors on this host are errno values.
  if (error.category() == std::generic_category() || error.category() == std::system_category())
    return reason_text(error.value());
  return error.message();
}

const char* translate(const char* english) {
  if (!g_messages || !*english) return english;
  const locale_t before = ::uselocale(g_messages);
  const char* text = ::dgettext(kDomain, english);
  ::uselocale(before);
  return text;
}

const char* translate_plural(const char* one, const char* many, unsigned long n) {
  if (!g_messages) return n == 1 ? one : many;
  const locale_t before = ::uselocale(g_messages);
  const char* text = ::dngettext(kDomain, one, many, n);
  ::uselocale(before);
  return text;
}

}  // namespace platform
