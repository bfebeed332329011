// SPDX-License-Identifier: MIT
#include "lint/lint_fix.h"

#include <algorithm>
#include <optional>

#include "lint/lint_codes.h"
#include "platform/translate.h"

namespace lint {

namespace {

// The lines as the check reads them: a line feed ends each, one at the very
// end begins no further line, and a carriage return before it is no part
// of it. begin and end enclose the text, stop is where the next line
// begins.
struct Span {
  std::size_t begin, end, stop;
};

std::optional<std::vector<Span>> lines_of(std::string_view bytes) {
  std::vector<Span> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t nl = bytes.find('\n', at);
    const std::size_t stop = nl == std::string_view::npos ? bytes.size() : nl + 1;
    std::size_t end = nl == std::string_view::npos ? bytes.size() : nl;
    if (end > at && bytes[end - 1] == '\r') --end;
    const std::string_view text = bytes.substr(at, end - at);
    // The check would read such a line otherwise than it looks.
    if (text.size() > 239 || text.find_first_of(std::string_view("\0\x1a\r", 3)) != std::string_view::npos)
      return std::nullopt;
    out.push_back({at, end, stop});
    at = stop;
  }
  return out;
}

struct Token {
  std::size_t begin, end;  // in the line
};

std::vector<Token> tokens_of(std::string_view line) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    out.push_back({i, j});
    i = j;
  }
  return out;
}

// The full-width digits ０ to ９ are 0x82 0x4F to 0x82 0x58.
bool is_wide_digit(std::string_view s, std::size_t i) {
  return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0x82 && static_cast<unsigned char>(s[i + 1]) >= 0x4F &&
         static_cast<unsigned char>(s[i + 1]) <= 0x58;
}

// A word of digits, some of them full-width, in half-width digits alone;
// nullopt when it holds anything else or no full-width digit.
std::optional<std::string> half_width_digits(std::string_view word) {
  std::string out;
  bool wide = false;
  for (std::size_t i = 0; i < word.size();) {
    if (word[i] >= '0' && word[i] <= '9') {
      out += word[i++];
    } else if (is_wide_digit(word, i)) {
      out += static_cast<char>('0' + (static_cast<unsigned char>(word[i + 1]) - 0x4F));
      wide = true;
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  if (!wide || out.empty()) return std::nullopt;
  return out;
}

// The value of a word of half-width digits, -1 for another word or one too
// large to matter.
int value_of(std::string_view word) {
  if (word.empty() || word.size() > 4) return -1;
  int v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string code_of(const Finding& f) {
  const Rule* r = rule_of(f);
  return r ? std::string(r->code) : std::string();
}

bool has_finding(const FileReport& report, int line, std::initializer_list<std::string_view> codes) {
  for (const Finding& f : report.findings) {
    if (f.place != line && f.line != line) continue;
    const std::string code = code_of(f);
    for (std::string_view c : codes)
      if (code == c) return true;
  }
  return false;
}

// The line's words of digits, with full-width ones in half-width: a fix when
// every word is digits and some hold full-width ones.
std::optional<Fix> digits_fix(std::string_view bytes, const Span& s, std::size_t words) {
  const std::string_view line = bytes.substr(s.begin, s.end - s.begin);
  const std::vector<Token> tokens = tokens_of(line);
  if (tokens.size() != words) return std::nullopt;
  std::string fixed(line);
  bool any = false;
  for (auto t = tokens.rbegin(); t != tokens.rend(); ++t) {
    const std::string_view word = line.substr(t->begin, t->end - t->begin);
    if (auto half = half_width_digits(word)) {
      fixed.replace(t->begin, t->end - t->begin, *half);
      any = true;
    } else if (value_of(word) < 0) {
      return std::nullopt;
    }
  }
  if (!any) return std::nullopt;
  Fix f;
  f.begin = s.begin;
  f.end = s.end;
  f.bytes = fixed;
  return f;
}

}  // namespace

bool Fix::mends(std::string_view code) const {
  std::size_t at = 0;
  while (at < codes.size()) {
    std::size_t end = codes.find(' ', at);
    if (end == std::string::npos) end = codes.size();
    if (std::string_view(codes).substr(at, end - at) == code) return true;
    at = end + 1;
  }
  return false;
}

std::vector<Fix> find_fixes(std::string_view bytes, const FileReport& whole) {
  std::vector<Fix> out;
  const auto lines = lines_of(bytes);
  if (!lines || !whole.readable) return out;
  const auto& ls = *lines;
  auto line_text = [&](int n) { return bytes.substr(ls[n - 1].begin, ls[n - 1].end - ls[n - 1].begin); };
  const int count = static_cast<int>(ls.size());

  // The unit count, when line 3 gives one the check takes: the header's
  // length is then known.
  int units = -1;
  if (count >= 3 && !has_finding(whole, 3, {"E201", "E202", "E203"})) {
    const std::vector<Token> t = tokens_of(line_text(3));
    if (t.size() == 1) units = value_of(line_text(3).substr(t[0].begin, t[0].end - t[0].begin));
  }

  for (const Finding& f : whole.findings) {
    const std::string code = code_of(f);
    const int at = f.line;
    std::optional<Fix> fix;
    if (code == "E202" && at == 3) {
      // The unit count in full-width digits.
      fix = digits_fix(bytes, ls[2], 1);
      if (fix) fix->what = N_("the unit count in half-width digits");
    } else if (code == "E402" && at >= 1 && at <= count) {
      fix = digits_fix(bytes, ls[at - 1], 2);
      if (fix) fix->what = N_("the code line in half-width digits");
    } else if ((code == "E301" || code == "E302") && f.reached && units >= 1 && count >= 2) {
      // Line 2 declares the number of whole records the file holds, when
      // every line after the header belongs to one.
      const int header = 3 + units;
      const int data = count - header;
      const std::vector<Token> t = tokens_of(line_text(2));
      if (data >= 0 && data % 5 == 0 && data / 5 <= 600 && t.size() == 2 && !has_finding(whole, 2, {"E102", "E103"})) {
        Fix x;
        x.begin = ls[1].begin + t[1].begin;
        x.end = ls[1].begin + t[1].end;
        x.bytes = std::to_string(data / 5);
        x.what = "line 2 declares the " + x.bytes + " problems the file holds";
        fix = x;
      }
    } else if (code == "W301" && f.reached && f.place >= 2 && f.place <= count) {
      // Surplus lines that are all empty go, with the line ends before them.
      bool empty = true;
      for (int n = f.place; n <= count; ++n) empty = empty && line_text(n).empty();
      if (empty) {
        Fix x;
        x.begin = ls[f.place - 2].end;
        x.end = ls[count - 1].end;
        x.what = N_("the empty lines after the last record removed");
        fix = x;
      }
    } else if (code == "E723" && at >= 4 && at <= count && !has_finding(whole, at - 3, {"E401", "E402", "E403"})) {
      // A sentence's end mark glued to its last word becomes a word of its
      // own, when the line has room for one more word and one more byte.
      const std::string_view line = line_text(at);
      const std::vector<Token> t = tokens_of(line);
      if (!t.empty() && t.size() < 14 && line.size() < 68) {
        const std::string_view last = line.substr(t.back().begin, t.back().end - t.back().begin);
        const char mark = last.back();
        const std::string_view word = last.substr(0, last.size() - 1);
        // The marks are single bytes below any second byte of a
        // double-byte character, so the last byte is the mark itself.
        if ((mark == '.' || mark == '?' || mark == '!') && !word.empty() &&
            word.find_first_of(".?!") == std::string_view::npos) {
          Fix x;
          x.begin = x.end = ls[at - 1].begin + t.back().end - 1;
          x.bytes = " ";
          x.what = N_("the end mark parted from the last word");
          fix = x;
        }
      }
    }
    if (!fix) continue;
    fix->line = f.place > 0 ? f.place : at;
    fix->codes = code == "W301" ? "W301 W302" : (code == "E301" || code == "E302") ? code + " E303" : code;
    // One fix for each place in the file.
    bool overlaps = false;
    for (const Fix& o : out) overlaps = overlaps || !(fix->end < o.begin || fix->begin > o.end);
    if (!overlaps) out.push_back(std::move(*fix));
  }
  std::sort(out.begin(), out.end(), [](const Fix& a, const Fix& b) { return a.begin < b.begin; });
  return out;
}

std::string apply_fixes(std::string_view bytes, const std::vector<Fix>& fixes) {
  std::string out;
  std::size_t at = 0;
  for (const Fix& f : fixes) {
    out.append(bytes.substr(at, f.begin - at));
    out += f.bytes;
    at = f.end;
  }
  out.append(bytes.substr(at));
  return out;
}

namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    const std::size_t stop = nl == std::string_view::npos ? text.size() : nl + 1;
    out.push_back(text.substr(at, stop - at));
    at = stop;
  }
  return out;
}

}  // namespace

std::string unified_diff(std::string_view name, std::string_view before, std::string_view after) {
  if (before == after) return {};
  const auto a = split_lines(before);
  const auto b = split_lines(after);
  // The fixes change few lines: the longest common subsequence of lines
  // over the whole file is small work for a data file of at most a few
  // thousand lines.
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<unsigned>> lcs(n + 1, std::vector<unsigned>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  struct Op {
    char kind;  // ' ', '-', '+'
    std::string_view text;
    std::size_t ai, bi;  // lines before it in each text
  };
  std::vector<Op> ops;
  std::size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      ops.push_back({' ', a[i], i, j});
      ++i, ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      ops.push_back({'-', a[i], i, j});
      ++i;
    } else {
      ops.push_back({'+', b[j], i, j});
      ++j;
    }
  }
  std::string out = "--- " + std::string(name) + "\n+++ " + std::string(name) + "\n";
  constexpr std::size_t kContext = 3;
  std::size_t k = 0;
  while (k < ops.size()) {
    if (ops[k].kind == ' ') {
      ++k;
      continue;
    }
    // A hunk: from kContext lines before this change to kContext lines
    // after the last change that is within 2 * kContext of the one before.
    const std::size_t first = k >= kContext ? k - kContext : 0;
    std::size_t last = k;
    for (std::size_t x = k; x < ops.size(); ++x) {
      if (ops[x].kind != ' ') last = x;
      else if (x - last > 2 * kContext) break;
    }
    const std::size_t stop = std::min(ops.size(), last + kContext + 1);
    std::size_t a_count = 0, b_count = 0;
    for (std::size_t x = first; x < stop; ++x) {
      if (ops[x].kind != '+') ++a_count;
      if (ops[x].kind != '-') ++b_count;
    }
    out += "@@ -" + std::to_string(ops[first].ai + (a_count ? 1 : 0)) + "," + std::to_string(a_count) + " +" +
           std::to_string(ops[first].bi + (b_count ? 1 : 0)) + "," + std::to_string(b_count) + " @@\n";
    for (std::size_t x = first; x < stop; ++x) {
      out += ops[x].kind;
      out += ops[x].text;
      if (!ops[x].text.ends_with('\n')) out += "\n\\ No newline at end of file\n";
    }
    k = stop;
  }
  return out;
}

}  // namespace lint
