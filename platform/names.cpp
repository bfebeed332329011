#include "platform/names.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace platform {

namespace {

// Converts the whole of in, or nothing: any byte that does not convert, or
// a character cut at the end, fails the conversion.
std::optional<std::string> convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 2 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  bool ok = true;
  while (src_left > 0) {
    if (iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1)) break;
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    std::size_t used = out.size() - dst_left;
    out.resize(out.size() * 2);
    dst = out.data() + used;
    dst_left = out.size() - used;
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<std::string> utf8_to_cp932(std::string_view utf8) { return convert("CP932", "UTF-8", utf8); }

std::optional<std::string> cp932_to_utf8(std::string_view sjis) { return convert("UTF-8", "CP932", sjis); }

std::optional<std::string> convertible_host_name(std::string_view host) {
  auto sjis = utf8_to_cp932(host);
  if (!sjis) return std::nullopt;
  auto back = cp932_to_utf8(*sjis);
  if (!back || *back != host) return std::nullopt;
  return sjis;
}

std::string_view name_stem(std::string_view name) { return name.substr(0, name.find('.')); }

bool matches_pattern(std::string_view pattern, std::string_view name) {
  // Iterative wildcard match: on a mismatch, let the last '*' take one more
  // byte and try again from there.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> NameRegistry::adopt_listing(std::span<const std::string> host_names) {
  raw_stems_.clear();
  std::vector<std::optional<std::string>> converted;
  converted.reserve(host_names.size());
  for (const auto& host : host_names) {
    converted.push_back(convertible_host_name(host));
    if (!converted.back()) raw_stems_.emplace(name_stem(host));
  }
  // A converted name whose stem meets a raw stem is held raw as well; that
  // adds its own stem, which may meet another converted name, so repeat
  // until nothing changes (each round holds one more name raw at least).
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < host_names.size(); ++i) {
      if (converted[i] && raw_stems_.contains(name_stem(*converted[i]))) {
        converted[i].reset();
        raw_stems_.emplace(name_stem(host_names[i]));
        changed = true;
      }
    }
  }
  std::vector<std::string> system_names;
  system_names.reserve(host_names.size());
  for (std::size_t i = 0; i < host_names.size(); ++i)
    system_names.push_back(converted[i] ? std::move(*converted[i]) : host_names[i]);
  return system_names;
}

std::string NameRegistry::host_name(std::string_view system_name) const {
  if (raw_stems_.contains(name_stem(system_name))) return std::string(system_name);
  if (auto utf8 = cp932_to_utf8(system_name)) return std::move(*utf8);
  return std::string(system_name);
}

NameRegistry& name_registry() {
  thread_local NameRegistry registry;
  return registry;
}

std::string host_name(std::string_view system_name) { return name_registry().host_name(system_name); }

}  // namespace platform
