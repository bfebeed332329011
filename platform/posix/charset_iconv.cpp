// SPDX-License-Identifier: MIT
// The conversions of the Linux host, through iconv.
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/charset.h"

namespace platform {

std::string locale_charset() {
  const char* cs = nl_langinfo(CODESET);
  return cs ? cs : "";
}

namespace {

// One iconv descriptor, opened on first use. Every conversion leaves it in
// its initial state: a character set with shift states (shifts) is brought
// back to it at the end of each text, and a conversion that fails is reset.
class Descriptor {
 public:
  Descriptor(std::string to, std::string from, bool shifts)
      : to_(std::move(to)), from_(std::move(from)), shifts_(shifts) {}
  ~Descriptor() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  std::optional<std::string> convert(std::string_view in) {
    if (!open()) return std::nullopt;
    std::string out(in.size() * 3 + 8, '\0');
    // iconv takes the input through a pointer to non-const bytes, but only reads them.
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    std::size_t used = 0;
    // The input, then one call without input for what a character set
    // with shift states still owes at the end.
    for (bool input = true; input || shifts_;) {
      char* dst = out.data() + used;
      std::size_t dst_left = out.size() - used;
      const std::size_t r = input ? iconv(cd_, &src, &src_left, &dst, &dst_left)
                                  : iconv(cd_, nullptr, nullptr, &dst, &dst_left);
      used = out.size() - dst_left;
      if (r == static_cast<std::size_t>(-1)) {
        if (errno != E2BIG) {  // a byte that does not convert, or a cut character
          iconv(cd_, nullptr, nullptr, nullptr, nullptr);
          return std::nullopt;
        }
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
  bool shifts_;
  iconv_t cd_ = kNone;
  bool tried_ = false;
};

}  // namespace

struct Converter::Descriptors {
  // Code page 932 and UTF-8 have no shift states; the output's character
  // set may.
  explicit Descriptors(std::string_view output)
      : from_cp932("UTF-8", "CP932", false), to_cp932("CP932", "UTF-8", false) {
    if (!is_utf8_charset(output))
      to_output = std::make_unique<Descriptor>(std::string(output), "UTF-8", true);
  }
  Descriptor from_cp932;
  Descriptor to_cp932;
  std::unique_ptr<Descriptor> to_output;  // none where the output is UTF-8
};

Converter::Converter(std::string_view output_charset) : d_(std::make_unique<Descriptors>(output_charset)) {}
Converter::~Converter() = default;

std::optional<std::string> Converter::host_cp932_to_utf8(std::string_view sjis) {
  return d_->from_cp932.convert(sjis);
}

std::optional<std::string> Converter::host_utf8_to_cp932(std::string_view utf8) {
  return d_->to_cp932.convert(utf8);
}

std::optional<std::string> Converter::utf8_to_output(std::string_view utf8) {
  if (!d_->to_output) return std::string(utf8);
  return d_->to_output->convert(utf8);
}

}  // namespace platform
