// SPDX-License-Identifier: MIT
#include "lint/lint_lsp.h"

// The JSON library reports its faults by exceptions, which this program does
// not use: every value is looked at before it is taken, parsing is asked not
// to throw, and text goes out with bad UTF-8 replaced, so none is raised.
#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "lint/lint_codes.h"
#include "lint/lint_explain.h"
#include "lint/lint_fix.h"
#include "lint/lint_memory.h"
#include "lint/lint_report.h"
#include "lint/lint_text.h"
#include "platform/charset.h"
#include "platform/host_services.h"
#include "platform/sjis.h"

namespace lint {

using json = nlohmann::json;

// ---------------------------------------------------------------- framing

namespace {

// Only ASCII letters are folded, so the result does not hang on the locale. The caller passes the
// colon as part of the name, so a longer header that merely begins alike does not match.
bool iequals_prefix(std::string_view line, std::string_view name) {
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char a = line[i], b = name[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

// Takes at most one item off the front of buf_, and gives nullopt when more bytes must be fed
// first. One feed can complete several messages, so the caller asks again until it gets nullopt. A
// broken item carries the reason as its text and leaves the reader able to go on.
std::optional<MessageReader::Item> MessageReader::next() {
  // The body of a message that was too long is still to be dropped. It may come in several reads,
  // so skip_ keeps what is left, and no headers are looked for until it reaches 0.
  if (skip_ > 0) {
    const std::size_t n = std::min(skip_, buf_.size());
    buf_.erase(0, n);
    skip_ -= n;
    if (skip_ > 0) return std::nullopt;
  }
  const std::size_t end = buf_.find("\r\n\r\n");
  // With no end of headers yet, the bytes are kept for the next feed, but only up to kMaxHeader,
  // so that buf_ cannot grow without bound.
  if (end == std::string::npos) {
    if (buf_.size() <= kMaxHeader) return std::nullopt;
    // Headers that never end: the bytes so far are dropped.
    buf_.clear();
    return Item{true, "the headers are too long"};
  }
  const std::string headers = buf_.substr(0, end);
  std::optional<std::size_t> length;
  // The end of the headers can arrive in the same read that takes them past the limit, so their
  // length is tested here as well.
  bool bad = end > kMaxHeader;
  std::size_t at = 0;
  // Each turn takes one line. The last has no line break within headers, so eol becomes
  // headers.size() and at then passes it, which ends the loop. An empty header block still gives
  // one empty line, which has no colon and so counts as bad.
  while (!bad && at <= headers.size()) {
    std::size_t eol = headers.find("\r\n", at);
    if (eol == std::string::npos) eol = headers.size();
    const std::string_view line(headers.data() + at, eol - at);
    if (iequals_prefix(line, "content-length:")) {
      // 15 is the length of "content-length:". Blanks on both sides of the value are then cut off.
      // If the header comes twice, the later value is the one kept.
      std::string_view v = line.substr(15);
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
      std::size_t n = 0;
      // Twelve digits stay below 10^12, so the sum cannot overflow a 64-bit std::size_t. An empty
      // value is refused here too, as the loop below would leave it as 0.
      bool digits = !v.empty() && v.size() <= 12;
      for (char c : v) {
        if (c < '0' || c > '9') digits = false;
        else n = n * 10 + static_cast<std::size_t>(c - '0');
      }
      if (!digits) bad = true;
      else length = n;
    } else if (line.find(':') == std::string_view::npos) {
      bad = true;
    }
    at = eol + 2;
  }
  if (bad || !length) {
    // There is no length to go by, so just the headers and their blank line are dropped, and
    // reading goes on with the byte after them.
    buf_.erase(0, end + 4);
    return Item{true, bad ? "a header cannot be read" : "no Content-Length header"};
  }
  if (*length > kMaxBody) {
    buf_.erase(0, end + 4);
    // The headers go at once, and the body is dropped by later calls as it comes, so a body over
    // the limit is never gathered in memory.
    skip_ = *length;
    return Item{true, "the message is too long"};
  }
  // Nothing has been taken from buf_ yet, so the next call reads the same headers again. For
  // "Content-Length: 5" end is 17, the body starts at 21, and 26 bytes are needed.
  if (buf_.size() < end + 4 + *length) return std::nullopt;
  Item item{false, buf_.substr(end + 4, *length)};
  buf_.erase(0, end + 4 + *length);
  return item;
}

// ---------------------------------------------------------------- server

namespace {

// JSON-RPC's error codes and the protocol's own.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kServerNotInitialized = -32002;

// The pointer leads into j and is good only while j lives unchanged. A value that is not an object
// gives null just as a missing key does, so callers may pass in whatever the client sent.
const json* member(const json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}
// Stops at the first key that is missing or whose holder is no object. An empty list of keys gives
// j itself.
const json* path(const json& j, std::initializer_list<const char*> keys) {
  const json* at = &j;
  for (const char* k : keys) {
    at = member(*at, k);
    if (!at) return nullptr;
  }
  return at;
}
std::optional<std::string> string_at(const json& j, std::initializer_list<const char*> keys) {
  const json* v = path(j, keys);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}
// A number written with a fraction, such as 1.0, is held as floating point and gives nullopt, as
// does a number in a string.
std::optional<long long> integer_at(const json& j, std::initializer_list<const char*> keys) {
  const json* v = path(j, keys);
  if (!v || !v->is_number_integer()) return std::nullopt;
  return v->get<long long>();
}

// Indent -1 puts the JSON on one line. The replace handler matters because text from the client
// can hold bad UTF-8, on which the default handler would raise an error.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

bool ends_with_eds(std::string_view uri) {
  if (uri.size() < 4) return false;
  std::string tail(uri.substr(uri.size() - 4));
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == ".eds";
}

// The text of one finding for the editor, in UTF-8.
std::string message_for(const Finding& f) { return shift_jis_out(message_of(f), Charset::Utf8); }

struct DocPlace {
  int line = 0;       // from 0
  int character = 0;  // in the negotiated units
};

// A document the editor has open and the result of its last check.
struct Document {
  std::string text;  // UTF-8, as the editor holds it
  long long version = 0;
  bool checked = false;  // the result below is that of text
  // This and the two members after it are made together by check() and stay as they were after an
  // edit. Their lines and byte offsets fit text only while checked is true, so each reader calls
  // check() first.
  ShiftJisText sjis;
  FileReport report;
  std::vector<Fix> fixes;
};

// The part of a line a finding is about: a word where it is about one,
// else the whole line. Bytes of the Shift-JIS line.
std::pair<int, int> word_of(const Finding& f, std::string_view code, std::string_view line) {
  // A finding that brings its own column and width needs no search. The rest are placed by
  // splitting the line at spaces and picking a word by the finding's code.
  if (f.width > 0) return {f.column, f.column + f.width};
  struct Tok {
    int begin, end;
  };
  std::vector<Tok> toks;
  for (std::size_t i = 0; i < line.size();) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    toks.push_back({static_cast<int>(i), static_cast<int>(j)});
    i = j;
  }
  auto word = [&](const Tok& t) { return line.substr(static_cast<std::size_t>(t.begin), static_cast<std::size_t>(t.end - t.begin)); };
  // Tells whether a word is one the key-in findings are about. A word starting with '@' may go on
  // only with ASCII letters, '.' and '\'', and needs at least one of them. Any other word is bad
  // only if it holds an '@'. The word must not be empty, since front() is read; the splitting
  // above yields no empty ones.
  auto bad_keyin = [&](std::string_view w) {
    const bool question = w.front() == '@';
    if (question && w.size() == 1) return true;
    for (std::size_t at = question ? 1 : 0; at < w.size(); ++at) {
      const char c = w[at];
      if (platform::is_sjis_lead(static_cast<unsigned char>(c))) {
        if (question) return true;
        // The second byte of a two-byte character is stepped over, because it can have the value
        // of '@' (0x40) without being one.
        ++at;
      } else if (c == '@') {
        return true;
      } else if (question && !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '\'')) {
        return true;
      }
    }
    return false;
  };
  // The first word that fits the code wins, even if later ones fit too. The size for E605 is in
  // Shift-JIS bytes, so eleven two-byte characters make 22 and are over the 20.
  for (const Tok& t : toks) {
    const std::string_view w = word(t);
    if ((code == "E605" && w.size() > 20) || (code == "E703" && w == "@") ||
        ((code == "E713" || code == "E716") && bad_keyin(w)))
      return {t.begin, t.end};
  }
  if (code == "E723" && !toks.empty()) return {toks.back().begin, toks.back().end};
  // No word was singled out, so the whole line is marked. An empty line gives an empty range.
  return {0, static_cast<int>(line.size())};
}

}  // namespace

struct LanguageServer::Impl {
  Send send;
  std::string version;
  bool initialized = false;
  bool shut_down = false;
  // Set by the exit message alone. While it is empty the server goes on.
  std::optional<int> exit_status;
  bool utf8 = false;  // positions in UTF-8 units, else UTF-16
  std::string documentation = "man:eck-lint(1)";
  std::map<std::string, Document> docs;
  std::vector<std::string> pending;  // documents changed since their last check, once each

  void reply(const json& id, json result) { send(dump({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}})); }
  void error(const json& id, int code, const std::string& message) {
    send(dump({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}));
  }
  void notify(const char* method, json params) {
    send(dump({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
  }

  // Every column sent to the editor passes through here, so one flag, settled in initialize,
  // decides the units of all of them.
  int units(const Column& c) const { return utf8 ? c.utf8 : c.utf16; }

  // The place of byte col of line (from 1) of the checked text; a line past
  // the end is the end.
  DocPlace place_of(const Document& d, int line, int col) const {
    // Takes lines from 1 and gives them from 0. There must be at least one line and each must have
    // at least one column, since back() is read without a test.
    const auto& lines = d.sjis.lines;
    if (line < 1) line = 1;
    if (line > static_cast<int>(lines.size())) {
      const LineColumns& last = lines.back();
      return {static_cast<int>(lines.size()) - 1, units(last.back())};
    }
    const LineColumns& cols = lines[static_cast<std::size_t>(line - 1)];
    // The first column at or past col is taken. With columns at bytes 0 and 2, a col of 1, inside
    // a two-byte character, gives the place of byte 2.
    for (const Column& c : cols)
      if (c.sjis >= col) return {line - 1, units(c)};
    return {line - 1, units(cols.back())};
  }
  DocPlace place_of_byte(const Document& d, std::size_t at) const {
    const auto& starts = d.sjis.starts;
    const auto it = std::upper_bound(starts.begin(), starts.end(), at);
    const int line = static_cast<int>(it - starts.begin());  // from 1
    return place_of(d, line, static_cast<int>(at - starts[static_cast<std::size_t>(line - 1)]));
  }
  static json position(DocPlace p) { return {{"line", p.line}, {"character", p.character}}; }

  // The byte of the UTF-8 text at a place given in the negotiated units;
  // a place past a line's end is its end, past the last line the text's end.
  std::size_t offset_of(const std::string& text, long long line, long long character) const {
    std::size_t at = 0;
    for (long long l = 0; l < line; ++l) {
      const std::size_t nl = text.find('\n', at);
      if (nl == std::string::npos) return text.size();
      at = nl + 1;
    }
    long long count = 0;
    while (at < text.size() && text[at] != '\n' && count < character) {
      // The '\r' of a "\r\n" belongs to the line's end, so a place past the end stops before it
      // and an edit there does not split the pair.
      if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') break;
      char32_t cp = 0;
      std::size_t n = platform::utf8_decode(std::string_view(text).substr(at), cp);
      // A byte that cannot be decoded counts as one unit and is stepped over alone, so the loop
      // moves on at every turn.
      if (n == 0) n = 1, cp = 0;
      // In UTF-16 a character from 0x10000 up takes two units. For a line starting with such a
      // character, four bytes long in UTF-8, character 2 gives offset 4. So does character 1, as a
      // character is never cut.
      count += utf8 ? static_cast<long long>(n) : (cp >= 0x10000 ? 2 : 1);
      at += n;
    }
    return at;
  }

  // Does the work once for each state of the text; later calls return at once until did_change
  // clears checked. The order counts: the check needs the converted bytes, and the fixes are
  // sought in a report that already has the findings on characters that could not be converted.
  void check(Document& d) {
    if (d.checked) return;
    d.sjis = shift_jis_from_utf8(d.text);
    d.report = check_memory(d.sjis.bytes, "document.eds", true);
    add_unconvertible(d.report, d.sjis.unconvertible);
    d.fixes = find_fixes(d.sjis.bytes, d.report);
    d.checked = true;
  }

  std::string code_of(const Finding& f) const {
    const Rule* r = rule_of(f);
    return r ? std::string(r->code) : std::string();
  }

  json diagnostic(const Document& d, const Finding& f) const {
    const std::string code = code_of(f);
    // The place is preferred to the line when there is one. With neither, the finding is shown on
    // the first line, as the editor needs some range.
    const int line = f.place > 0 ? f.place : (f.line > 0 ? f.line : 1);
    const auto& lines = d.sjis.lines;
    std::pair<int, int> cols{0, 0};
    // A line past the end leaves both columns 0, and place_of then turns both ends into the end of
    // the text, an empty range there.
    if (line <= static_cast<int>(lines.size())) {
      const std::size_t start = d.sjis.starts[static_cast<std::size_t>(line - 1)];
      const std::string_view text =
          std::string_view(d.sjis.bytes).substr(start, static_cast<std::size_t>(lines[static_cast<std::size_t>(line - 1)].back().sjis));
      // The finding's column and words belong to f.line. When it is shown on another line they
      // mean nothing there, so that whole line is marked.
      cols = f.line == line ? word_of(f, code, text) : std::pair<int, int>{0, static_cast<int>(text.size())};
    }
    std::string message = message_for(f);
    message += unreached_mark(f);
    json diag = {{"range", {{"start", position(place_of(d, line, cols.first))}, {"end", position(place_of(d, line, cols.second))}}},
                 {"severity", f.warning ? 2 : 1},
                 {"source", "eck"},
                 {"message", message},
                 {"data", {{"reached", f.reached}}}};
    if (!code.empty()) {
      // The anchor is added only to an address that is not a man page, since "man:" names take no
      // "#" part.
      diag["code"] = code;
      diag["codeDescription"] = {{"href", documentation.starts_with("man:") ? documentation
                                                                             : documentation + "#" + std::string(kCodesAnchor)}};
    }
    return diag;
  }

  // The version sent is that of the text just checked, so the editor can tell which state the
  // findings belong to. The list replaces the earlier one, so an empty list must be sent too.
  void publish(const std::string& uri, Document& d) {
    check(d);
    json diags = json::array();
    for (const Finding& f : d.report.findings) diags.push_back(diagnostic(d, f));
    notify("textDocument/publishDiagnostics", {{"uri", uri}, {"version", d.version}, {"diagnostics", diags}});
  }

  // The fix's begin and end are bytes of the Shift-JIS text. They are turned into editor places by
  // the tables of that same check, so d must be checked and unedited since.
  json text_edit(const Document& d, const Fix& f) const {
    return {{"range", {{"start", position(place_of_byte(d, f.begin))}, {"end", position(place_of_byte(d, f.end))}}},
            {"newText", utf8_from_shift_jis(f.bytes)}};
  }

  // ------------------------------------------------------------ methods

  json initialize(const json& params) {
    // UTF-16 is what the protocol takes when nothing is agreed. UTF-8 is used only if the client
    // offers it, wherever it stands in the list, and the reply names the choice.
    utf8 = false;
    if (const json* offered = path(params, {"capabilities", "general", "positionEncodings"}); offered && offered->is_array())
      for (const json& e : *offered)
        if (e.is_string() && e.get<std::string>() == "utf-8") utf8 = true;
    if (auto doc = string_at(params, {"initializationOptions", "documentation"})) documentation = *doc;
    initialized = true;
    return {{"capabilities",
             {{"positionEncoding", utf8 ? "utf-8" : "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll.eck"}}}},
              {"hoverProvider", true}}},
            {"serverInfo", {{"name", "eck-lint"}, {"version", version}}}};
  }

  void did_open(const json& params) {
    auto uri = string_at(params, {"textDocument", "uri"});
    auto text = string_at(params, {"textDocument", "text"});
    auto lang = string_at(params, {"textDocument", "languageId"});
    if (!uri || !text) return;
    // Either sign is enough: the language id "eds" or a name ending in ".eds". A document that
    // fails both is not stored, so its later changes, saves and closing find nothing and are
    // passed over.
    if (lang.value_or("") != "eds" && !ends_with_eds(*uri)) return;
    Document& d = docs[*uri];
    // Opening a uri again starts afresh, so no result of the earlier text is left marked as
    // checked.
    d = {};
    d.text = *text;
    d.version = integer_at(params, {"textDocument", "version"}).value_or(0);
    // The check is made right here, so one still waiting would only repeat it.
    std::erase(pending, *uri);
    publish(*uri, d);
  }

  void did_change(const json& params) {
    auto uri = string_at(params, {"textDocument", "uri"});
    if (!uri) return;
    auto it = docs.find(*uri);
    if (it == docs.end()) return;
    Document& d = it->second;
    const json* changes = member(params, "contentChanges");
    if (!changes || !changes->is_array()) return;
    // Each change gives places in the text as the changes before it left it, so they must be
    // applied one by one and in order.
    for (const json& c : *changes) {
      auto text = string_at(c, {"text"});
      if (!text) continue;
      const json* range = member(c, "range");
      // Without a range the change carries the whole document.
      if (!range) {
        d.text = *text;
        continue;
      }
      auto sl = integer_at(*range, {"start", "line"}), sc = integer_at(*range, {"start", "character"});
      auto el = integer_at(*range, {"end", "line"}), ec = integer_at(*range, {"end", "character"});
      if (!sl || !sc || !el || !ec || *sl < 0 || *sc < 0 || *el < 0 || *ec < 0) continue;
      std::size_t a = offset_of(d.text, *sl, *sc), b = offset_of(d.text, *el, *ec);
      // A range given backwards is turned round, since b - a would otherwise wrap to a huge
      // length.
      if (b < a) std::swap(a, b);
      d.text.replace(a, b - a, *text);
    }
    d.version = integer_at(params, {"textDocument", "version"}).value_or(d.version + 1);
    // A hover or code action before the waiting check will see this and check by itself. The
    // document stays in pending even so, and publishing it later reuses that result.
    d.checked = false;
    // One check waits for each document, however many changes come.
    if (std::find(pending.begin(), pending.end(), *uri) == pending.end()) pending.push_back(*uri);
  }

  void did_save(const json& params) {
    auto uri = string_at(params, {"textDocument", "uri"});
    if (!uri) return;
    auto it = docs.find(*uri);
    if (it == docs.end()) return;
    // Saving does not wait for the quiet moment: the findings go out now, and the waiting check is
    // taken off.
    std::erase(pending, *uri);
    publish(*uri, it->second);
  }

  void did_close(const json& params) {
    auto uri = string_at(params, {"textDocument", "uri"});
    // erase gives 0 for a document that is not open, and then nothing is sent.
    if (!uri || !docs.erase(*uri)) return;
    std::erase(pending, *uri);
    // The empty list takes the document's marks away in the editor, which otherwise keeps the last
    // list it was given.
    notify("textDocument/publishDiagnostics", {{"uri", *uri}, {"diagnostics", json::array()}});
  }

  json code_action(const json& params) {
    auto uri = string_at(params, {"textDocument", "uri"});
    auto it = uri ? docs.find(*uri) : docs.end();
    json actions = json::array();
    if (it == docs.end()) return actions;
    Document& d = it->second;
    check(d);
    const long long from = integer_at(params, {"range", "start", "line"}).value_or(0);
    // Without an end the range is the start line alone.
    const long long to = integer_at(params, {"range", "end", "line"}).value_or(from);
    // The kinds asked for: a kind is given when it is one of them or lies
    // under one ("source.fixAll" takes "source.fixAll.eck").
    const json* only = path(params, {"context", "only"});
    auto wanted = [&](std::string_view kind) {
      if (!only || !only->is_array()) return true;
      for (const json& k : *only) {
        if (!k.is_string()) continue;
        const std::string s = k.get<std::string>();
        // The '.' test keeps a match to whole parts of the name: "quick" does not take "quickfix",
        // because the next character is 'f'.
        if (kind == s || (kind.starts_with(s) && kind.size() > s.size() && kind[s.size()] == '.')) return true;
      }
      return false;
    };
    if (wanted("quickfix")) {
      for (const Fix& f : d.fixes) {
        if (f.line - 1 < from || f.line - 1 > to) continue;
        json diags = json::array();
        // Ties the fix to the findings it mends, by the line they are shown on and their code, so
        // the editor can offer it at those marks.
        for (const Finding& x : d.report.findings) {
          const int line = x.place > 0 ? x.place : x.line;
          if (line == f.line && f.mends(code_of(x))) diags.push_back(diagnostic(d, x));
        }
        const std::string first = f.first_code();
        actions.push_back({{"title", "Fix " + first + ": " + f.what},
                           {"kind", "quickfix"},
                           {"isPreferred", true},
                           {"diagnostics", diags},
                           {"edit", {{"changes", {{*uri, json::array({text_edit(d, f)})}}}}}});
      }
    }
    if (wanted("source.fixAll.eck") && !d.fixes.empty()) {
      json edits = json::array();
      // All the edits give places in the same unedited text, so none is shifted to allow for
      // another.
      for (const Fix& f : d.fixes) edits.push_back(text_edit(d, f));
      actions.push_back({{"title", "Fix every eck finding that has one right mend"},
                         {"kind", "source.fixAll.eck"},
                         {"edit", {{"changes", {{*uri, edits}}}}}});
    }
    return actions;
  }

  // Gives null, a valid hover result, when the document is not open or the line has no finding
  // with a code. The character is not looked at: the explanations are for the whole line.
  json hover(const json& params) {
    auto uri = string_at(params, {"textDocument", "uri"});
    auto line = integer_at(params, {"position", "line"});
    auto it = uri ? docs.find(*uri) : docs.end();
    if (it == docs.end() || !line) return nullptr;
    Document& d = it->second;
    check(d);
    std::string text;
    std::vector<std::string> seen;
    for (const Finding& f : d.report.findings) {
      const int at = f.place > 0 ? f.place : f.line;
      const std::string code = code_of(f);
      // Several findings on a line can share a code, and its explanation is then shown once.
      if (at - 1 != *line || code.empty() || std::find(seen.begin(), seen.end(), code) != seen.end()) continue;
      seen.push_back(code);
      if (!text.empty()) text += "\n---\n\n";
      text += "```\n" + explain_text(code) + "```\n";
    }
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}};
  }

  // The tests run in a fixed order: is it JSON, is it a message, exit, notifications, then
  // requests against the server's state. Each request gets exactly one answer. A notification gets
  // none, even when it is unknown or comes at the wrong time.
  void handle(std::string_view body) {
    json msg = json::parse(body, nullptr, false);
    if (msg.is_discarded()) {
      error(nullptr, kParseError, "the message is not JSON");
      return;
    }
    const json* id = member(msg, "id");
    // An id that is null counts as no id here, so such a message is handled as a notification. An
    // id of another type, such as an array, is refused below.
    const bool has_id = id && (id->is_string() || id->is_number_integer());
    auto method = string_at(msg, {"method"});
    if (!msg.is_object() || (id && !has_id && !id->is_null())) {
      error(nullptr, kInvalidRequest, "not a request or notification");
      return;
    }
    if (!method) {
      // A response from the client (this server asks nothing) is passed
      // over; anything else is no request.
      if (!member(msg, "result") && !member(msg, "error"))
        error(has_id ? *id : json(nullptr), kInvalidRequest, "a request needs a method");
      return;
    }
    // It is static so that params can refer to it when the message has none, and the methods need
    // not test for that.
    static const json kNoParams = json::object();
    const json* p = member(msg, "params");
    const json& params = p ? *p : kNoParams;
    // This stands before the tests of state because exit must work at any time, even before
    // initialize. The status is 0 only after a shutdown.
    if (*method == "exit") {
      exit_status = shut_down ? 0 : 1;
      return;
    }
    if (!has_id) {  // a notification
      if (!initialized || shut_down) return;
      if (*method == "textDocument/didOpen") did_open(params);
      else if (*method == "textDocument/didChange") did_change(params);
      else if (*method == "textDocument/didSave") did_save(params);
      else if (*method == "textDocument/didClose") did_close(params);
      return;
    }
    if (*method == "initialize") {
      if (initialized) {
        error(*id, kInvalidRequest, "the server is initialized already");
        return;
      }
      if (p && !p->is_object()) {
        error(*id, kInvalidParams, "initialize takes an object");
        return;
      }
      reply(*id, initialize(params));
      return;
    }
    if (!initialized) {
      error(*id, kServerNotInitialized, "the server is not initialized");
      return;
    }
    if (shut_down) {
      error(*id, kInvalidRequest, "the server is shut down");
      return;
    }
    if (*method == "shutdown") {
      // From here on requests are refused and notifications passed over; only exit still has an
      // effect.
      shut_down = true;
      reply(*id, nullptr);
    } else if (*method == "textDocument/codeAction") {
      if (!string_at(params, {"textDocument", "uri"})) error(*id, kInvalidParams, "codeAction needs textDocument.uri");
      else reply(*id, code_action(params));
    } else if (*method == "textDocument/hover") {
      if (!string_at(params, {"textDocument", "uri"})) error(*id, kInvalidParams, "hover needs textDocument.uri");
      else reply(*id, hover(params));
    } else {
      error(*id, kMethodNotFound, "no such method: " + *method);
    }
  }
};

LanguageServer::LanguageServer(Send send, std::string version) : impl_(std::make_unique<Impl>()) {
  impl_->send = std::move(send);
  impl_->version = std::move(version);
}
// Defined here, where Impl is complete, as the unique_ptr needs that to delete it.
LanguageServer::~LanguageServer() = default;

void LanguageServer::handle(std::string_view body) { impl_->handle(body); }

// The message could not be read, so its id is unknown and the error goes out with a null one.
void LanguageServer::broken(std::string_view why) { impl_->error(nullptr, kParseError, std::string(why)); }

void LanguageServer::run_pending() {
  std::vector<std::string> uris;
  // The list is emptied before the checks, so has_pending() is false afterwards and the loop that
  // calls this goes back to waiting.
  uris.swap(impl_->pending);
  for (const std::string& uri : uris) {
    auto it = impl_->docs.find(uri);
    if (it != impl_->docs.end()) impl_->publish(uri, it->second);
  }
}

bool LanguageServer::has_pending() const { return !impl_->pending.empty(); }

std::optional<int> LanguageServer::exit_status() const { return impl_->exit_status; }

// ---------------------------------------------------------------- streams

int run_language_server(const std::string& version) {
  // One thread reads the standard input into whole messages; this one
  // answers them, and checks changed documents once the editor has sent
  // nothing for a moment, so that typing fast checks each document once.
  // What the reader hands over, held by both threads: the reader may still
  // be blocked in its read when this function returns.
  struct Shared {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<MessageReader::Item> queue;
    bool ended = false;
  };
  // The thread takes a copy of the pointer, so the queue and its lock live until both threads have
  // let go of them.
  auto shared = std::make_shared<Shared>();
  std::thread reader([shared] {
    MessageReader r;
    std::vector<char> buf(64 * 1024);
    for (;;) {
      // The read may block for long, so it is done without the lock; holding it would keep the
      // other thread from taking messages.
      const long n = platform::read_standard_input(buf);
      if (n < 0 && errno == EINTR) continue;
      std::lock_guard<std::mutex> hold(shared->lock);
      // Both the end of the input and a read error end the reader. ended is set under the lock, so
      // the waiting thread cannot miss it between its test and its wait.
      if (n <= 0) {
        shared->ended = true;
        shared->ready.notify_one();
        return;
      }
      r.feed({buf.data(), static_cast<std::size_t>(n)});
      while (auto item = r.next()) shared->queue.push_back(std::move(*item));
      shared->ready.notify_one();
    }
  });
  // The reader ends with the input; an exit before that leaves it blocked
  // in its read, and the process ends without waiting for it.
  reader.detach();
  auto& lock = shared->lock;
  auto& ready = shared->ready;
  auto& queue = shared->queue;
  auto& ended = shared->ended;

  LanguageServer server(
      [](const std::string& body) {
        // The length counts bytes, not characters, which is what the header means and what size()
        // gives for UTF-8.
        const std::string head = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
        std::fwrite(head.data(), 1, head.size(), stdout);
        std::fwrite(body.data(), 1, body.size(), stdout);
        std::fflush(stdout);
      },
      version);
  constexpr auto kQuiet = std::chrono::milliseconds(150);
  for (;;) {
    std::unique_lock<std::mutex> hold(lock);
    // Only this wait has a time limit. With a message queued it is answered first, and once the
    // input has ended the waiting checks are left undone.
    if (queue.empty() && !ended && server.has_pending()) {
      // False means that 150 ms passed with no message. Any message that comes sooner ends the
      // wait, and the next one starts from zero.
      if (!ready.wait_for(hold, kQuiet, [&] { return !queue.empty() || ended; })) {
        // The lock is let go before the checks, so the reader can go on queueing what the editor
        // sends meanwhile.
        hold.unlock();
        server.run_pending();
        continue;
      }
    }
    ready.wait(hold, [&] { return !queue.empty() || ended; });
    // Messages queued before the input ended are still answered, as this is reached only once the
    // queue is empty.
    if (queue.empty()) {  // the input ended: an exit, after a shutdown or not
      hold.unlock();
      // Sent through handle so that the status follows the same rule as a real exit: 0 if a
      // shutdown came before, else 1.
      server.handle(R"({"jsonrpc": "2.0", "method": "exit"})");
      return server.exit_status().value_or(1);
    }
    MessageReader::Item item = std::move(queue.front());
    queue.pop_front();
    // The item has been moved out, so answering it needs no lock, however long a check takes.
    hold.unlock();
    if (item.broken)
      server.broken(item.text);
    else
      server.handle(item.text);
    if (auto status = server.exit_status()) return *status;
  }
}

}  // namespace lint
