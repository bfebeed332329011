// SPDX-License-Identifier: MIT
#include "platform/name_registry.h"

#include "platform/names.h"

namespace platform {

std::optional<std::string> convertible_host_name(Converter& converter, std::string_view host) {
  auto sjis = converter.utf8_to_cp932(host);
  if (!sjis) return std::nullopt;
  auto back = converter.cp932_to_utf8(*sjis);
  if (!back || *back != host) return std::nullopt;
  return sjis;
}

std::vector<std::string> NameRegistry::adopt_listing(std::span<const std::string> host_names) {
  raw_stems_.clear();
  std::vector<std::optional<std::string>> converted;
  converted.reserve(host_names.size());
  Converter& converter = thread_converter();
  for (const auto& host : host_names) {
    converted.push_back(convertible_host_name(converter, host));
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
  // The calling thread's converter: the registry may be shared by threads.
  if (auto utf8 = thread_converter().cp932_to_utf8(system_name)) return std::move(*utf8);
  return std::string(system_name);
}

}  // namespace platform
