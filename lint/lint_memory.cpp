// SPDX-License-Identifier: MIT
#include "lint/lint_memory.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "lint/lint_codes.h"
#include "lint/lint_text.h"
#include "platform/charset.h"
#include "platform/sjis.h"

namespace lint {

namespace {

constexpr const char* kName = "stdin.eds";
constexpr std::string_view kWideQuestion = "\x81\x48";  // ？, where a character has no Shift-JIS form

// One file, held in memory, that the check reads by its name; nothing can
// be written and nothing else is found.
class OneFile : public platform::FileSystem, public platform::DirSearch {
 public:
  explicit OneFile(std::string_view bytes) : bytes_(bytes) {}

  std::unique_ptr<platform::InputFile> open_read(std::string_view name) override {
    if (name != kName) return nullptr;
    return std::make_unique<Reader>(bytes_);
  }
  std::unique_ptr<platform::OutputFile> create(std::string_view) override { return nullptr; }
  int findfirst(std::string_view, int, platform::FindRecord& rec) override {
    rec = {};
    return 1;
  }

 private:
  class Reader : public platform::InputFile {
   public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    std::ptrdiff_t read(std::span<char> buf) override {
      const std::size_t n = std::min(buf.size(), rest_.size());
      if (n > 0) std::memcpy(buf.data(), rest_.data(), n);
      rest_.remove_prefix(n);
      return static_cast<std::ptrdiff_t>(n);
    }

   private:
    std::string_view rest_;
  };

  std::string_view bytes_;
};

}  // namespace

FileReport check_memory(std::string_view bytes, const std::string& name, bool whole) {
  OneFile file(bytes);
  Runner runner(file, file);
  Target t{".", "", kName, kName, std::make_shared<std::vector<std::string>>(1, kName)};
  FileReport r = runner.check(t, false, whole);
  r.path = name;
  return r;
}

ShiftJisText shift_jis_from_utf8(std::string_view utf8) {
  ShiftJisText out;
  out.bytes.reserve(utf8.size());
  out.lines.emplace_back();
  out.starts.push_back(0);
  platform::Converter& conv = platform::thread_converter();
  std::map<char32_t, std::string> known;  // the forms converted so far
  Column at;
  int line = 1;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b == '\n') {
      out.lines.back().push_back(at);
      out.lines.emplace_back();
      out.bytes += '\n';
      out.starts.push_back(out.bytes.size());
      at = {};
      ++line;
      ++i;
      continue;
    }
    // A carriage return before a line feed belongs to the line's end, as
    // the check drops it.
    if (b == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') {
      out.bytes += '\r';
      ++i;
      continue;
    }
    out.lines.back().push_back(at);
    char32_t cp = 0;
    const std::size_t n = b < 0x80 ? 1 : platform::utf8_decode(utf8.substr(i), cp);
    if (n == 0) {  // not UTF-8: the byte as it is
      out.bytes += static_cast<char>(b);
      at.sjis += 1;
      at.utf8 += 1;
      at.utf16 += 1;
      ++i;
      continue;
    }
    const std::string_view ch = utf8.substr(i, n);
    std::string sjis;
    if (n == 1) {
      sjis = std::string(ch);
    } else if (auto it = known.find(cp); it != known.end()) {
      sjis = it->second;
    } else {
      sjis = conv.utf8_to_cp932_text(ch).value_or("");
      known.emplace(cp, sjis);
    }
    if (sjis.empty()) {
      Finding f;
      f.line = line;
      f.text = std::string(unconvertible_rule().message);
      f.column = at.sjis;
      f.width = static_cast<int>(kWideQuestion.size());
      out.unconvertible.push_back(f);
      sjis = kWideQuestion;
    }
    out.bytes += sjis;
    at.sjis += static_cast<int>(sjis.size());
    at.utf8 += static_cast<int>(n);
    at.utf16 += cp >= 0x10000 ? 2 : 1;
    i += n;
  }
  out.lines.back().push_back(at);
  return out;
}

std::string utf8_from_shift_jis(std::string_view sjis) {
  std::string out;
  platform::Converter& conv = platform::thread_converter();
  std::size_t i = 0;
  while (i < sjis.size()) {
    const auto b = static_cast<unsigned char>(sjis[i]);
    std::size_t n = 1;
    if (platform::is_sjis_lead(b) && i + 1 < sjis.size() &&
        platform::is_sjis_trail(static_cast<unsigned char>(sjis[i + 1])))
      n = 2;
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (auto cp = conv.cp932_char(sjis.substr(i, n))) {
      platform::utf8_append(out, *cp);
    } else {
      out.append(sjis.substr(i, n));
    }
    i += n;
  }
  return out;
}

bool taken_as_utf8(std::string_view bytes, InputEncoding encoding) {
  switch (encoding) {
    case InputEncoding::ShiftJis:
      return false;
    case InputEncoding::Utf8:
      return true;
    case InputEncoding::Auto:
      break;
  }
  if (!looks_like_utf8(bytes)) return false;
  // Text that is Shift-JIS too stays Shift-JIS: the system's own encoding.
  return !platform::thread_converter().cp932_to_utf8(bytes).has_value();
}

void add_unconvertible(FileReport& report, const std::vector<Finding>& unconvertible) {
  if (unconvertible.empty()) return;
  std::vector<Finding> merged;
  merged.reserve(report.findings.size() + unconvertible.size());
  std::size_t u = 0;
  for (const Finding& f : report.findings) {
    // Those about a line of their own go before the check's findings from
    // the next line on; those about the whole file stay where they are.
    while (u < unconvertible.size() && f.line > 0 && unconvertible[u].line < f.line) {
      merged.push_back(unconvertible[u]);
      merged.back().place = merged.back().line;
      ++u;
    }
    merged.push_back(f);
  }
  for (; u < unconvertible.size(); ++u) {
    merged.push_back(unconvertible[u]);
    merged.back().place = merged.back().line;
  }
  report.findings = std::move(merged);
  report.errors += static_cast<int>(unconvertible.size());
}

FileReport check_text(std::string_view bytes, InputEncoding encoding, const std::string& name, bool whole) {
  if (!taken_as_utf8(bytes, encoding)) return check_memory(bytes, name, whole);
  const ShiftJisText text = shift_jis_from_utf8(bytes);
  FileReport r = check_memory(text.bytes, name, whole);
  // The text was UTF-8 and is judged as the Shift-JIS it becomes: no
  // warning that the file is UTF-8.
  r.not_shift_jis = false;
  add_unconvertible(r, text.unconvertible);
  return r;
}

}  // namespace lint
