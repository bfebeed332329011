// SPDX-License-Identifier: MIT
// The messages by the catalogs the build holds in the program itself (the
// same ones msgfmt makes for Linux), in the language the gettext variables
// name, else in the user's display language.
#include <windows.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "platform/translate.h"

namespace platform {

// The Japanese catalog's bytes, written by the build.
extern const unsigned char kCatalogJa[];
extern const std::size_t kCatalogJaSize;

namespace {

const MessageCatalog* g_catalog = nullptr;

std::string_view variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string_view(value) : std::string_view();
}

bool wants_japanese() {
  // As gettext reads them: the first of LC_ALL, LC_MESSAGES and LANG that
  // is set is the locale; C or POSIX there means English whatever LANGUAGE
  // says, and LANGUAGE otherwise comes first.
  std::optional<std::string_view> locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const std::string_view v = variable(name); !v.empty()) {
      locale = v;
      break;
    }
  if (locale && (*locale == "C" || *locale == "POSIX")) return false;
  if (const std::string_view language = variable("LANGUAGE"); !language.empty()) return names_japanese(language);
  if (locale) return names_japanese(*locale);
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

}  // namespace

void start_translation() {
  if (g_catalog || !wants_japanese()) return;
  static const MessageCatalog ja(
      std::string_view(reinterpret_cast<const char*>(kCatalogJa), kCatalogJaSize));
  if (ja.usable()) g_catalog = &ja;
}

const std::string& message_charset() {
  static const std::string utf8 = "UTF-8";
  return utf8;
}

// The C runtime's reasons are in English.
std::string reason_text(int error) { return std::strerror(error); }
std::string reason_text(const std::error_code& error) { return error.message(); }

const char* translate(const char* english) {
  if (!g_catalog || !*english) return english;
  const char* text = g_catalog->find(english);
  return text ? text : english;
}

const char* translate_plural(const char* one, const char* many, unsigned long n) {
  // Japanese has one form for every count.
  if (g_catalog)
    if (const char* text = g_catalog->find(one)) return text;
  return n == 1 ? one : many;
}

}  // namespace platform
