// SPDX-License-Identifier: MIT
// eck-lint's report writers over arbitrary paths, findings and messages:
//   - github: one workflow command per line, each of the form
//     ::error|warning file=P[,line=N],title=T::M, no property holding a
//     comma, colon or line end, no message holding a line end, every % an
//     escape; the file the path given byte for byte, less only its spelling
//     of the current directory; past ten of a kind, one notice that says so;
//   - JSON: one strict JSON document in valid UTF-8, a file object for each
//     report, its path coming back byte for byte;
//   - SARIF: strict JSON in valid UTF-8 whose strings hold no lone
//     surrogate, one result for each finding, each URI a relative reference
//     of unreserved characters and escapes that gives the path back;
//   - text and gcc in UTF-8: one line for each finding, valid UTF-8 with no
//     control character but the line ends.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "lint/lint_codes.h"
#include "lint/lint_report.h"

namespace {

// --- the input --------------------------------------------------------------

// Takes the fuzzer's bytes apart: single bytes for the choices, and pieces
// of bytes led by their length.
class Input {
 public:
  explicit Input(std::string_view bytes) : rest_(bytes) {}
  unsigned byte() {
    if (rest_.empty()) return 0;
    const unsigned b = static_cast<unsigned char>(rest_[0]);
    rest_.remove_prefix(1);
    return b;
  }
  std::string piece() {
    const std::size_t n = std::min<std::size_t>(byte(), rest_.size());
    std::string s(rest_.substr(0, n));
    rest_.remove_prefix(n);
    return s;
  }
  bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// A finding text: arbitrary bytes, or now and then a kind's own text (so
// that findings with codes, rules and places come too), as Shift-JIS.
std::string finding_text(Input& in) {
  const unsigned how = in.byte();
  if (how % 4 != 0) return in.piece();
  const auto rules = lint::rules();
  const lint::Rule& r = rules[how / 4 % rules.size()];
  // The texts of the kinds are UTF-8; the check's are Shift-JIS. Only the
  // ASCII part is kept as it is, which still matches kinds led by numbers.
  std::string text;
  for (char c : r.message) text += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return " " + text;
}

std::vector<lint::FileReport> reports_of(Input& in) {
  std::vector<lint::FileReport> out(in.byte() % 4 + 1);
  for (lint::FileReport& r : out) {
    const unsigned flags = in.byte();
    r.path = in.piece();
    if (flags & 1) r.path = "./" + r.path;
    if (flags & 2) r.path = ".//" + r.path;
    r.readable = !(flags & 4);
    r.not_shift_jis = flags & 8;
    r.interrupted = flags & 16;
    if (flags & 32) r.log = in.piece();
    r.errors = static_cast<int>(in.byte());
    r.line = static_cast<int>(in.byte() | in.byte() << 8);
    for (unsigned n = in.byte() % 6; n > 0; --n) {
      lint::Finding f;
      f.line = static_cast<int>(in.byte());
      f.place = static_cast<int>(in.byte() % 3 == 0 ? 0 : f.line);
      f.warning = in.byte() & 1;
      f.text = finding_text(in);
      if (f.warning) ++r.warnings;
      r.findings.push_back(std::move(f));
    }
    for (unsigned n = in.byte() % 3; n > 0; --n) r.messages.push_back({in.piece()});
  }
  return out;
}

// --- what the writers wrote -------------------------------------------------

// The bytes a reporter writes for the reports, through a real stream.
std::string written(const std::vector<lint::FileReport>& reports,
                    const std::function<std::unique_ptr<lint::Reporter>(std::FILE*)>& make) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::tmpfile(), &std::fclose);
  FUZZ_CHECK(f != nullptr);
  {
    std::unique_ptr<lint::Reporter> reporter = make(f.get());
    for (const lint::FileReport& r : reports) reporter->file(r);
    reporter->finish();
  }
  std::fflush(f.get());
  std::rewind(f.get());
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) out.append(buf, n);
  return out;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  FUZZ_CHECK(text.empty() || text.back() == '\n');
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    out.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return out;
}

// The length of the strictly valid UTF-8 character at s[i] (no overlong
// form, no surrogate, nothing past U+10FFFF), its code point in cp; 0 when
// there is none.
std::size_t utf8_char(std::string_view s, std::size_t i, char32_t& cp) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  const std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = len == 1 ? c : c & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (t & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Whether s is strictly valid UTF-8, every code point of it passing ok.
bool utf8_where(std::string_view s, bool (*ok)(char32_t)) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const std::size_t len = utf8_char(s, i, cp);
    if (len == 0 || !ok(cp)) return false;
    i += len;
  }
  return true;
}

bool any_code_point(char32_t) { return true; }
// No control character: C0 but the line feed, DEL, C1.
bool printable_or_line_end(char32_t cp) { return cp == '\n' || (cp >= 0x20 && cp != 0x7F && (cp < 0x80 || cp > 0x9F)); }

void check_plain_text(std::string_view s) { FUZZ_CHECK(utf8_where(s, printable_or_line_end)); }

std::string utf8_of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Whether prefix is only a spelling of the current directory: "." and one
// or more slashes, any number of times.
bool current_directory_spelling(std::string_view prefix) {
  while (!prefix.empty()) {
    if (prefix.size() < 2 || prefix[0] != '.' || prefix[1] != '/') return false;
    prefix.remove_prefix(1);
    while (!prefix.empty() && prefix[0] == '/') prefix.remove_prefix(1);
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // the writers use capitals only
}

// The bytes behind percent escapes; nullopt when a % is not followed by two
// hex digits or another byte is not one plain lets the text hold as it is.
std::optional<std::string> percent_decoded(std::string_view s, bool (*plain)(unsigned char)) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      if (!plain(static_cast<unsigned char>(s[i]))) return std::nullopt;
      out += s[i];
    }
  }
  return out;
}

// --- strict JSON ------------------------------------------------------------

struct Json {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  std::u32string text;  // a string's UTF-16 code units, surrogates unpaired as written
  std::vector<Json> items;         // an array's, or an object's values
  std::vector<std::u32string> names;  // an object's names, one for each value

  const Json* member(std::u32string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return &items[i];
    return nullptr;
  }
};

// A parser of exactly the JSON grammar: nothing more is accepted (no
// trailing comma, no leading zero, no raw control character in a string,
// no escape outside the list), and the whole text must be one value.
class JsonParser {
 public:
  explicit JsonParser(std::string_view s) : s_(s) {}
  std::optional<Json> document() {
    Json v;
    if (!value(v, 0)) return std::nullopt;
    blank();
    if (i_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  static constexpr int kDepth = 64;

  void blank() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
  }
  bool take(char c) {
    blank();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool digits() {
    const std::size_t start = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }
  bool number() {
    if (i_ < s_.size() && s_[i_] == '-') ++i_;
    if (i_ < s_.size() && s_[i_] == '0') {
      ++i_;
    } else if (!digits()) {
      return false;
    }
    if (i_ < s_.size() && s_[i_] == '.' && (++i_, !digits())) return false;
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digits()) return false;
    }
    return true;
  }
  bool string(std::u32string& out) {
    if (i_ >= s_.size() || s_[i_] != '"') return false;
    ++i_;
    while (i_ < s_.size()) {
      const unsigned char c = static_cast<unsigned char>(s_[i_]);
      if (c == '"') {
        ++i_;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        char32_t cp = 0;
        const std::size_t len = utf8_char(s_, i_, cp);
        if (len == 0) return false;
        out += cp;
        i_ += len;
        continue;
      }
      if (++i_ >= s_.size()) return false;
      const char e = s_[i_++];
      static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
      if (const std::size_t k = kFrom.find(e); k != std::string_view::npos) {
        out += static_cast<char32_t>(kTo[k]);
      } else if (e == 'u') {
        if (i_ + 4 > s_.size()) return false;
        char32_t unit = 0;
        for (int k = 0; k < 4; ++k) {
          const char h = s_[i_++];
          const int v = h >= 'a' && h <= 'f' ? h - 'a' + 10 : hex_value(h);
          if (v < 0) return false;
          unit = unit << 4 | static_cast<char32_t>(v);
        }
        out += unit;
      } else {
        return false;
      }
    }
    return false;
  }
  bool value(Json& v, int depth) {
    if (depth > kDepth) return false;
    blank();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      v.kind = Json::Kind::Object;
      if (take('}')) return true;
      do {
        blank();
        std::u32string name;
        if (!string(name) || !take(':')) return false;
        Json item;
        if (!value(item, depth + 1)) return false;
        v.names.push_back(std::move(name));
        v.items.push_back(std::move(item));
      } while (take(','));
      return take('}');
    }
    if (c == '[') {
      ++i_;
      v.kind = Json::Kind::Array;
      if (take(']')) return true;
      do {
        Json item;
        if (!value(item, depth + 1)) return false;
        v.items.push_back(std::move(item));
      } while (take(','));
      return take(']');
    }
    if (c == '"') {
      v.kind = Json::Kind::String;
      return string(v.text);
    }
    if (word("true") || word("false")) {
      v.kind = Json::Kind::Bool;
      return true;
    }
    if (word("null")) return true;
    v.kind = Json::Kind::Number;
    return number();
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

Json parsed_document(std::string_view text) {
  FUZZ_CHECK(utf8_where(text, any_code_point));
  std::optional<Json> doc = JsonParser(text).document();
  FUZZ_CHECK(doc.has_value());
  return std::move(*doc);
}

// Every string of a value, names too, is whole Unicode: surrogates only
// in pairs.
void check_no_lone_surrogate(const Json& v) {
  auto check = [](const std::u32string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
        FUZZ_CHECK(i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF);
        ++i;
      } else {
        FUZZ_CHECK(s[i] < 0xDC00 || s[i] > 0xDFFF);
      }
    }
  };
  check(v.text);
  for (const std::u32string& name : v.names) check(name);
  for (const Json& item : v.items) check_no_lone_surrogate(item);
}

// The host bytes a JSON string of a path stands for: characters as UTF-8,
// and U+DC80 to U+DCFF for the bytes 0x80 to 0xFF that form no character.
std::string host_bytes_of(const std::u32string& units) {
  std::string out;
  for (char32_t u : units) out += u >= 0xDC80 && u <= 0xDCFF ? std::string(1, static_cast<char>(u - 0xDC00)) : utf8_of(u);
  return out;
}

// --- the checks of each format ------------------------------------------------

std::size_t shown_count(const lint::FileReport& r) { return lint::shown_findings(r).size(); }

bool github_property_byte(unsigned char c) { return c != ',' && c != ':' && c != '\r' && c != '\n'; }
bool github_message_byte(unsigned char c) { return c != '\r' && c != '\n'; }

// A workflow command's properties and message: each property a known
// name, "=" and a value with no comma, colon or line end, every % an escape.
void check_github_command(std::string_view line, std::string_view command, std::vector<std::string>& values) {
  check_plain_text(line);
  FUZZ_CHECK(line.starts_with(command));
  line.remove_prefix(command.size());
  // The properties end at the first "::"; no property holds a colon.
  const std::size_t end = line.find("::");
  FUZZ_CHECK(end != std::string_view::npos);
  std::string_view props = line.substr(0, end);
  FUZZ_CHECK(percent_decoded(line.substr(end + 2), github_message_byte).has_value());
  for (;;) {
    const std::size_t comma = props.find(',');
    const std::string_view prop = props.substr(0, comma);
    const std::size_t eq = prop.find('=');
    FUZZ_CHECK(eq != std::string_view::npos);
    const std::string_view name = prop.substr(0, eq);
    FUZZ_CHECK(name == "file" || name == "line" || name == "title");
    const std::optional<std::string> value = percent_decoded(prop.substr(eq + 1), github_property_byte);
    FUZZ_CHECK(value.has_value());
    if (name == "line") {
      FUZZ_CHECK(!value->empty());
      for (char c : *value) FUZZ_CHECK(c >= '0' && c <= '9');
    }
    values.push_back(std::string(name) + "=" + *value);
    if (comma == std::string_view::npos) break;
    props.remove_prefix(comma + 1);
  }
}

void check_github(const std::vector<lint::FileReport>& reports) {
  const std::string out = written(reports, [](std::FILE* f) { return std::make_unique<lint::GithubReporter>(f); });
  const std::vector<std::string_view> lines = lines_of(out);
  std::size_t at = 0;
  int errors = 0, warnings = 0;
  for (const lint::FileReport& r : reports) {
    const std::vector<lint::Shown> shown = lint::shown_findings(r);
    const std::size_t own = shown.size() + r.messages.size() + (!r.readable && r.messages.empty() ? 1 : 0);
    for (std::size_t k = 0; k < own; ++k) {
      FUZZ_CHECK(at < lines.size());
      const bool warning = k < shown.size() && shown[k].warning;
      ++(warning ? warnings : errors);
      std::vector<std::string> values;
      check_github_command(lines[at++], warning ? "::warning " : "::error ", values);
      FUZZ_CHECK(values.size() == 2 || values.size() == 3);
      FUZZ_CHECK(values.front().starts_with("file=") && values.back().starts_with("title="));
      // The file is the path given, byte for byte, less only its spelling
      // of the current directory.
      const std::string file = values.front().substr(5);
      FUZZ_CHECK(r.path.ends_with(file));
      FUZZ_CHECK(current_directory_spelling(std::string_view(r.path).substr(0, r.path.size() - file.size())));
      if (!r.path.starts_with('/')) FUZZ_CHECK(!file.starts_with('/'));
      if (values.size() == 3) FUZZ_CHECK(values[1].starts_with("line="));
    }
  }
  // Past the annotations a runner shows, a notice says how many there are.
  if (errors > lint::GithubReporter::kGithubShown || warnings > lint::GithubReporter::kGithubShown) {
    FUZZ_CHECK(at < lines.size());
    std::vector<std::string> values;
    check_github_command(lines[at++], "::notice ", values);
  }
  FUZZ_CHECK(at == lines.size());
}

void check_json(const std::vector<lint::FileReport>& reports) {
  const std::string out = written(reports, [](std::FILE* f) { return std::make_unique<lint::JsonReporter>(f, "1.0"); });
  const Json doc = parsed_document(out);
  FUZZ_CHECK(doc.kind == Json::Kind::Object);
  const Json* files = doc.member(U"files");
  FUZZ_CHECK(files && files->kind == Json::Kind::Array && files->items.size() == reports.size());
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const Json& f = files->items[i];
    const Json* path = f.member(U"path");
    FUZZ_CHECK(path && path->kind == Json::Kind::String);
    FUZZ_CHECK(host_bytes_of(path->text) == reports[i].path);
    const Json* findings = f.member(U"findings");
    FUZZ_CHECK(findings && findings->items.size() == shown_count(reports[i]));
    const Json* messages = f.member(U"messages");
    FUZZ_CHECK(messages && messages->items.size() == reports[i].messages.size());
    for (std::size_t k = 0; k < reports[i].messages.size(); ++k)
      FUZZ_CHECK(host_bytes_of(messages->items[k].text) == reports[i].messages[k].text);
  }
}

bool uri_byte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

void check_sarif_uri(const Json& location, const std::string& path) {
  const Json* physical = location.member(U"physicalLocation");
  FUZZ_CHECK(physical);
  const Json* artifact = physical->member(U"artifactLocation");
  FUZZ_CHECK(artifact);
  const Json* uri = artifact->member(U"uri");
  FUZZ_CHECK(uri && uri->kind == Json::Kind::String);
  std::string text;
  for (char32_t u : uri->text) {
    FUZZ_CHECK(u < 0x80);
    text += static_cast<char>(u);
  }
  const bool absolute = text.starts_with("file://");
  FUZZ_CHECK(absolute == path.starts_with('/'));
  const std::optional<std::string> named = percent_decoded(absolute ? text.substr(7) : text, uri_byte);
  FUZZ_CHECK(named.has_value());
  // The path given, less only its spelling of the current directory.
  FUZZ_CHECK(path.ends_with(*named));
  FUZZ_CHECK(current_directory_spelling(std::string_view(path).substr(0, path.size() - named->size())));
  if (!absolute) FUZZ_CHECK(!named->starts_with('/'));
}

void check_sarif(const std::vector<lint::FileReport>& reports) {
  const std::string out = written(reports, [](std::FILE* f) { return std::make_unique<lint::SarifReporter>(f, "1.0"); });
  const Json doc = parsed_document(out);
  check_no_lone_surrogate(doc);
  const Json* runs = doc.member(U"runs");
  FUZZ_CHECK(runs && runs->items.size() == 1);
  const Json* results = runs->items[0].member(U"results");
  std::size_t expected = 0;
  for (const lint::FileReport& r : reports) expected += shown_count(r);
  FUZZ_CHECK(results && results->items.size() == expected);
  std::size_t at = 0;
  for (const lint::FileReport& r : reports) {
    for (std::size_t k = shown_count(r); k > 0; --k) {
      const Json* locations = results->items[at++].member(U"locations");
      FUZZ_CHECK(locations && locations->items.size() == 1);
      check_sarif_uri(locations->items[0], r.path);
    }
  }
}

void check_lines(const std::vector<lint::FileReport>& reports) {
  const std::string gcc = written(reports, [](std::FILE* f) { return std::make_unique<lint::GccReporter>(f, lint::Charset::Utf8); });
  check_plain_text(gcc);
  std::size_t expected = 0;
  for (const lint::FileReport& r : reports) expected += shown_count(r);
  FUZZ_CHECK(lines_of(gcc).size() == expected);
  const std::string text =
      written(reports, [](std::FILE* f) { return std::make_unique<lint::TextReporter>(f, lint::Charset::Utf8, false); });
  check_plain_text(text);
  expected = 0;
  for (const lint::FileReport& r : reports) expected += r.findings.size() + (r.errors != 0 ? 1 : 0);
  FUZZ_CHECK(lines_of(text).size() == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<lint::FileReport> reports = reports_of(in);
  check_github(reports);
  check_json(reports);
  check_sarif(reports);
  check_lines(reports);
  return 0;
}
