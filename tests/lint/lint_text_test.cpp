// How eck-lint writes texts: Shift-JIS and host bytes made safe for a
// terminal, a pipe and JSON; the guess that a file is UTF-8.
#include "lint/lint_text.h"

#include <gtest/gtest.h>

#include <string>

#include "lint/lint_options.h"

namespace lint {
namespace {

// "設問行" in Shift-JIS and in UTF-8.
const std::string kSjis = "\x90\xdd\x96\xe2\x8d\x73";
const std::string kUtf8 = "\xe8\xa8\xad\xe5\x95\x8f\xe8\xa1\x8c";

TEST(LintText, ShiftJisForTheTerminal) {
  struct Case {
    std::string in;
    std::string utf8;
    std::string sjis;
  };
  const Case cases[] = {
      {" " + kSjis + " max 68", " " + kUtf8 + " max 68", " " + kSjis + " max 68"},
      {"\xc3\xde\xb0\xc0", "\xef\xbe\x83\xef\xbe\x9e\xef\xbd\xb0\xef\xbe\x80", "\xc3\xde\xb0\xc0"},  // ﾃﾞｰﾀ
      {"a\x07"
       "b\x1b[2J",
       "a\\x07b\\x1B[2J", "a\\x07b\\x1B[2J"},
      {"\x7f", "\\x7F", "\\x7F"},
      // A lead byte with no trail byte after it, and one before a line end.
      {"x\x90", "x\\x90", "x\\x90"},
      {"\x90\n", "\\x90\\x0A", "\\x90\\x0A"},
      {"a\\b", "a\\b", "a\\b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shift_jis_out(c.in, Charset::Utf8), c.utf8) << c.in;
    EXPECT_EQ(shift_jis_out(c.in, Charset::ShiftJis), c.sjis) << c.in;
  }
}

TEST(LintText, HostBytesForTheTerminal) {
  EXPECT_EQ(host_out("dir/" + kUtf8 + ".eds", Charset::Utf8), "dir/" + kUtf8 + ".eds");
  // Invalid UTF-8, an overlong form, an encoded surrogate and a C1 control.
  EXPECT_EQ(host_out("\xff\xc0\xaf\xed\xa0\x80\xc2\x9b", Charset::Utf8),
            "\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\x9B");
  EXPECT_EQ(host_out("a\x1b]0;x\x07", Charset::ShiftJis), "a\\x1B]0;x\\x07");
  EXPECT_EQ(host_out("\xa4\xa2", Charset::ShiftJis), "\xa4\xa2");  // a locale's own bytes pass
}

TEST(LintText, JsonStrings) {
  EXPECT_EQ(json_from_shift_jis(" " + kSjis), "\" " + kUtf8 + "\"");
  EXPECT_EQ(json_from_host("q\"b\\s\n\t\x01\x7f"), "\"q\\\"b\\\\s\\n\\t\\u0001\\u007f\"");
  // Bytes that are not UTF-8 are lone surrogates U+DC00 + byte: nothing lost.
  EXPECT_EQ(json_from_host("\x83h.eds"), "\"\\udc83h.eds\"");
  EXPECT_EQ(json_from_shift_jis("\x90"), "\"\\udc90\"");
  EXPECT_EQ(json_from_host("\xc2\x85"), "\"\\u0085\"");
}

TEST(LintText, Utf8Guess) {
  EXPECT_TRUE(looks_like_utf8("# " + kUtf8 + "\n"));
  EXPECT_FALSE(looks_like_utf8("# " + kSjis + "\n"));
  EXPECT_FALSE(looks_like_utf8("plain ascii\n"));
  EXPECT_FALSE(looks_like_utf8(""));
  EXPECT_FALSE(looks_like_utf8(kUtf8.substr(0, 8)));  // cut inside its last character

  // Fed in pieces cut inside a character, the answer is the same.
  for (std::size_t cut = 0; cut <= kUtf8.size(); ++cut) {
    Utf8Guess g;
    g.feed(kUtf8.substr(0, cut));
    g.feed(kUtf8.substr(cut));
    EXPECT_TRUE(g.result()) << cut;
  }
  Utf8Guess bad;
  bad.feed("\xe8\xa8");
  EXPECT_FALSE(bad.feed("x"));  // the character is broken off
  EXPECT_FALSE(bad.result());
}

TEST(LintOptions, CommandLines) {
  struct Case {
    std::vector<const char*> args;
    std::string error;  // a part of it
    Format format;
    bool quiet, log;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {{}, "", Format::Text, false, true, {"."}},
      {{"a.eds", "--format=json", "dir"}, "", Format::Json, false, true, {"a.eds", "dir"}},
      {{"-q", "--no-log", "-"}, "", Format::Text, true, false, {"-"}},
      {{"--", "--quiet", "-x.eds"}, "", Format::Text, false, true, {"--quiet", "-x.eds"}},
      {{"--format", "json"}, "--format takes", Format::Text, false, true, {}},
      {{"--format=csv"}, "--format takes", Format::Text, false, true, {}},
      {{"-z"}, "unknown option -z", Format::Text, false, true, {}},
      {{"-j0"}, "--jobs takes", Format::Text, false, true, {}},
      {{"--jobs=x"}, "--jobs takes", Format::Text, false, true, {}},
      {{"-j", "2x"}, "--jobs takes", Format::Text, false, true, {}},
  };
  for (const Case& c : cases) {
    ParseResult r = parse_options(c.args);
    if (!c.error.empty()) {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
      continue;
    }
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.options.format, c.format);
    EXPECT_EQ(r.options.quiet, c.quiet);
    EXPECT_EQ(r.options.write_log, c.log);
    EXPECT_EQ(r.options.paths, c.paths);
  }
  EXPECT_TRUE(parse_options(std::vector<const char*>{"--help"}).options.help);
  EXPECT_TRUE(parse_options(std::vector<const char*>{"--version"}).options.version);
  EXPECT_EQ(parse_options(std::vector<const char*>{"-j", "4", "a"}).options.jobs, 4);
  EXPECT_EQ(parse_options(std::vector<const char*>{"-j3"}).options.jobs, 3);
  EXPECT_EQ(parse_options(std::vector<const char*>{"--jobs=12"}).options.jobs, 12);
  EXPECT_EQ(parse_options(std::vector<const char*>{"-j", "4", "a"}).options.paths,
            std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace lint
