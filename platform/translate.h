// SPDX-License-Identifier: MIT
// The programs' own messages in the user's language. The English text is
// the key: a message the catalog lacks, or a missing catalog, gives the
// English text itself. The system's fixed texts are never looked up.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Chooses the language from the user's settings (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG; on Windows the user's display language where none is
// set) and finds the catalog. Once, early in main; only the language of the
// messages changes, never the locale the programs check and convert in.
void start_translation();

// The message in the user's language, as UTF-8 text.
const char* translate(const char* english);
// The form of a message about a count n: in English one for 1 and many
// for every other count.
const char* translate_plural(const char* one, const char* many, unsigned long n);

// A translated message in the character set the program's messages go out
// in (the locale's; UTF-8 on Windows and in the page), or as it is where
// that set cannot hold it.
std::string local_text(std::string_view translated);
// The C library's reason for an errno value (or an error code's), in the
// messages' language, as UTF-8 text.
std::string reason_text(int error);
std::string reason_text(const std::error_code& error);
// That reason as local_text gives it, for a message of the program's own.
std::string local_reason(int error);
std::string local_reason(const std::error_code& error);

// That character set, as the C library names it.
const std::string& message_charset();

// The message format with its places filled: %s takes the next text, %N$s
// the N-th (so that a language may put them in its own order), %% is a per
// cent sign. A place with no text given stays empty.
std::string fill(std::string_view format, std::initializer_list<std::string_view> texts);

// True when a language setting ("ja_JP.UTF-8", "ja", "ja:en") names
// Japanese first.
bool names_japanese(std::string_view setting);

// A catalog in the GNU message object format (msgfmt's .mo), read in place:
// the bytes must outlive it. A damaged one finds nothing.
class MessageCatalog {
 public:
  explicit MessageCatalog(std::string_view bytes);
  // The translation of english (a plural message's by its singular), or
  // nullptr.
  const char* find(std::string_view english) const;
  bool usable() const { return count_ > 0; }

 private:
  std::string_view bytes_;
  bool swapped_ = false;
  unsigned count_ = 0;
  unsigned originals_ = 0;
  unsigned translations_ = 0;
  unsigned word(unsigned at) const;
  std::string_view entry(unsigned table, unsigned index) const;
};

}  // namespace platform

// The marks xgettext looks for: _ looks the message up, N_ only marks a
// text that is looked up later.
#define _(english) ::platform::translate(english)
#define N_(english) english
