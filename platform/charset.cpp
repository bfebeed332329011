#include "platform/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace platform {

// ------------------------------------------------------------ UTF-8

std::size_t utf8_length(unsigned char first) {
  if (first < 0x80) return 1;
  if (first >= 0xc2 && first <= 0xdf) return 2;
  if (first >= 0xe0 && first <= 0xef) return 3;
  if (first >= 0xf0 && first <= 0xf4) return 4;
  return 0;
}

std::size_t utf8_decode(std::string_view bytes, char32_t& cp) {
  if (bytes.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t len = utf8_length(p[0]);
  if (len == 0 || bytes.size() < len) return 0;
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  char32_t c = len == 1 ? p[0] : p[0] & (0x7f >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if (!is_utf8_continuation(p[i])) return 0;
    c = c << 6 | (p[i] & 0x3f);
  }
  if (c < kLeast[len] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
  cp = c;
  return len;
}

void utf8_append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// ------------------------------------------------------------ the locale

std::string locale_charset() {
  const char* cs = nl_langinfo(CODESET);
  return cs ? cs : "";
}

bool is_utf8_charset(std::string_view name) {
  auto same = [&](std::string_view spelling) {
    return std::equal(name.begin(), name.end(), spelling.begin(), spelling.end(), [](char a, char b) {
      return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
    });
  };
  return same("UTF-8") || same("UTF8");
}

// ------------------------------------------------------------ conversions

namespace {

// Code page 932 and UTF-8 both spell ASCII as ASCII, byte for byte, so such
// a text needs no conversion; most file names are.
bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One iconv descriptor, opened on first use.
class Descriptor {
 public:
  Descriptor(std::string to, std::string from) : to_(std::move(to)), from_(std::move(from)) {}
  ~Descriptor() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  std::optional<std::string> convert(std::string_view in) {
    if (!open()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    std::string out(in.size() * 3 + 8, '\0');
    // iconv takes the input through a pointer to non-const bytes, but only reads them.
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    std::size_t used = 0;
    // The input, then one call without input for what a character set
    // with shift states still owes at the end.
    for (bool input = true;;) {
      char* dst = out.data() + used;
      std::size_t dst_left = out.size() - used;
      const std::size_t r = input ? iconv(cd_, &src, &src_left, &dst, &dst_left)
                                  : iconv(cd_, nullptr, nullptr, &dst, &dst_left);
      used = out.size() - dst_left;
      if (r == static_cast<std::size_t>(-1)) {
        if (errno != E2BIG) return std::nullopt;  // a byte that does not convert, or a cut character
        out.resize(out.size() * 2);
        continue;
      }
      if (!input) break;
      input = false;
    }
    out.resize(used);
    return out;
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

  bool open() {
    if (cd_ == kNone && !tried_) {
      tried_ = true;
      cd_ = iconv_open(to_.c_str(), from_.c_str());
    }
    return cd_ != kNone;
  }

  std::string to_, from_;
  iconv_t cd_ = kNone;
  bool tried_ = false;
};

}  // namespace

struct Converter::Descriptors {
  explicit Descriptors(std::string_view output) : from_cp932("UTF-8", "CP932"), to_cp932("CP932", "UTF-8") {
    if (!is_utf8_charset(output)) to_output = std::make_unique<Descriptor>(std::string(output), "UTF-8");
  }
  Descriptor from_cp932;
  Descriptor to_cp932;
  std::unique_ptr<Descriptor> to_output;  // none where the output is UTF-8
};

Converter::Converter(std::string_view output_charset) : d_(std::make_unique<Descriptors>(output_charset)) {}
Converter::~Converter() = default;

std::optional<std::string> Converter::cp932_to_utf8(std::string_view sjis) {
  if (is_ascii(sjis)) return std::string(sjis);
  return d_->from_cp932.convert(sjis);
}

std::optional<std::string> Converter::utf8_to_cp932(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  return d_->to_cp932.convert(utf8);
}

std::optional<std::string> Converter::utf8_to_output(std::string_view utf8) {
  if (!d_->to_output) return std::string(utf8);
  return d_->to_output->convert(utf8);
}

Converter& thread_converter() {
  thread_local Converter converter;
  return converter;
}

std::optional<char32_t> Converter::cp932_char(std::string_view sjis) {
  if (sjis.empty() || sjis.size() > 2) return std::nullopt;
  const auto utf8 = cp932_to_utf8(sjis);
  char32_t cp = 0;
  if (!utf8 || utf8_decode(*utf8, cp) != utf8->size() || utf8->empty()) return std::nullopt;
  return cp;
}

}  // namespace platform
