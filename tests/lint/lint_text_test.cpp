// SPDX-License-Identifier: MIT
// How eck-lint writes texts: Shift-JIS and host bytes made safe for a
// terminal, a pipe and JSON; the guess that a file is UTF-8.
#include "lint/lint_text.h"

#include <gtest/gtest.h>

#include <string>

#include "lint/lint_options.h"
#include "lint/lint_report.h"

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
  // Invalid UTF-8, an overlong form, an encoded surrogate and a C1 control:
  // every byte of them escaped, the control's two bytes too.
  EXPECT_EQ(host_out("\xff\xc0\xaf\xed\xa0\x80\xc2\x9b", Charset::Utf8),
            "\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\xC2\\x9B");
  EXPECT_EQ(host_out("a\x1b]0;x\x07", Charset::ShiftJis), "a\\x1B]0;x\\x07");
}

// Every byte that is not part of a whole printable character of the
// output's character set is \xHH, whichever that set is.
TEST(LintText, EveryCharsetEscapesWhatItCannotShow) {
  // "設問行" in EUC-JP; the name from a C1-laden path (e, 0x9D, "0;X", 0x9C).
  const std::string kEuc = "\xc0\xdf\xcc\xe4\xb9\xd4";
  const std::string kC1Name = "e\x9d" "0;X\x9c.eds";
  struct Case {
    std::string host;  // a host name (UTF-8)
    Charset cs;
    std::string out;
  };
  const Case host_cases[] = {
      {kC1Name, Charset::Utf8, "e\\x9D0;X\\x9C.eds"},
      {kC1Name, Charset::ShiftJis, "e\\x9D0;X\\x9C.eds"},
      {kC1Name, Charset::EucJp, "e\\x9D0;X\\x9C.eds"},
      {kUtf8, Charset::ShiftJis, kSjis},
      {kUtf8, Charset::EucJp, kEuc},
      // A character neither Japanese set holds: its UTF-8 bytes escaped.
      {"\xf0\x9f\x98\x80", Charset::EucJp, "\\xF0\\x9F\\x98\\x80"},
      {"\xf0\x9f\x98\x80", Charset::ShiftJis, "\\xF0\\x9F\\x98\\x80"},
  };
  for (const Case& c : host_cases) EXPECT_EQ(host_out(c.host, c.cs), c.out) << c.host;
  // The system's texts: in EUC-JP converted; a pair code page 932 leaves
  // unassigned is two escaped bytes, neither read as a character of its own
  // (0xA0 alone would not be; 0xB1 alone would be a half-width katakana).
  EXPECT_EQ(shift_jis_out(kSjis, Charset::EucJp), kEuc);
  EXPECT_EQ(shift_jis_out("\x85\xb1", Charset::Utf8), "\\x85\\xB1");
  EXPECT_EQ(shift_jis_out("\x85\xb1", Charset::ShiftJis), "\\x85\\xB1");
  // A special character of row 13 (circled 1) that EUC-JP lacks.
  EXPECT_EQ(shift_jis_out("\x87\x40", Charset::EucJp), "\\x87\\x40");
  EXPECT_EQ(shift_jis_out("\x87\x40", Charset::Utf8), "\xe2\x91\xa0");
}

TEST(LintText, CharsetNames) {
  struct Case {
    const char* name;
    bool known;
    Charset cs;
  };
  const Case cases[] = {{"utf-8", true, Charset::Utf8},      {"UTF8", true, Charset::Utf8},
                        {"shift-jis", true, Charset::ShiftJis}, {"SHIFT_JIS", true, Charset::ShiftJis},
                        {"cp932", true, Charset::ShiftJis},    {"EUC-JP", true, Charset::EucJp},
                        {"eucjp", true, Charset::EucJp},       {"latin1", false, Charset::Utf8},
                        {"", false, Charset::Utf8},            {"utf-8x", false, Charset::Utf8}};
  for (const Case& c : cases) {
    Charset cs = Charset::Utf8;
    EXPECT_EQ(charset_named(c.name, cs), c.known) << c.name;
    if (c.known) {
      EXPECT_EQ(cs, c.cs) << c.name;
    }
  }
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
      {{}, "", Format::Text, false, true, {}},
      {{"a.eds", "--format=json", "dir"}, "", Format::Json, false, true, {"a.eds", "dir"}},
      {{"-q", "--no-log", "-"}, "", Format::Text, true, false, {"-"}},
      {{"--", "--quiet", "-x.eds"}, "", Format::Text, false, true, {"--quiet", "-x.eds"}},
      // The GNU forms: a value as the next word, abbreviations, groups.
      {{"--format", "json"}, "", Format::Json, false, true, {}},
      {{"--form=gcc", "--no"}, "", Format::Gcc, false, false, {}},
      {{"--format=github", "--qu", "x"}, "", Format::Github, true, true, {"x"}},
      {{"--format=sarif"}, "", Format::Sarif, false, true, {}},
      {{"-qj2", "x"}, "", Format::Text, true, true, {"x"}},
      {{"--format=csv"}, "--format takes", Format::Text, false, true, {}},
      {{"--format"}, "option '--format' needs a value", Format::Text, false, true, {}},
      {{"-j"}, "option -j needs a value", Format::Text, false, true, {}},
      {{"-z"}, "unknown option -z", Format::Text, false, true, {}},
      {{"--nope"}, "unknown option '--nope'", Format::Text, false, true, {}},
      {{"--s"}, "option '--s' is ambiguous; possibilities: --stdin-filename --strict", Format::Text, false, true,
       {}},
      {{"-j0"}, "--jobs takes", Format::Text, false, true, {}},
      {{"--jobs=x"}, "--jobs takes", Format::Text, false, true, {}},
      {{"-j", "2x"}, "--jobs takes", Format::Text, false, true, {}},
      {{"--jobs=-3"}, "--jobs takes", Format::Text, false, true, {}},
      {{"--encoding=latin1"}, "--encoding takes", Format::Text, false, true, {}},
  };
  for (const Case& c : cases) {
    ParseResult r = parse_options(c.args);
    if (!c.error.empty()) {
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
      continue;
    }
    EXPECT_EQ(r.error, "") << c.args.size();
    EXPECT_EQ(r.options.format, c.format) << r.error;
    EXPECT_EQ(r.options.quiet, c.quiet);
    EXPECT_EQ(r.options.write_log, c.log);
    EXPECT_EQ(r.options.paths, c.paths);
  }
  using Args = std::vector<const char*>;
  EXPECT_TRUE(parse_options(Args{"--help"}).options.help);
  EXPECT_TRUE(parse_options(Args{"--version"}).options.version);
  EXPECT_EQ(parse_options(Args{"-j", "4", "a"}).options.jobs, 4);
  EXPECT_EQ(parse_options(Args{"-j3"}).options.jobs, 3);
  EXPECT_EQ(parse_options(Args{"--jobs", "2"}).options.jobs, 2);
  EXPECT_EQ(parse_options(Args{"--jobs=12"}).options.jobs, 12);
  // A number past what an int holds is a large number, held to the bound.
  EXPECT_EQ(parse_options(Args{"-j99999999999999"}).options.jobs, INT32_MAX);
  EXPECT_EQ(parse_options(Args{"-j", "4", "a"}).options.paths, std::vector<std::string>{"a"});

  ParseResult all = parse_options(Args{"-r", "--strict", "-o", "out.sarif", "--encoding=euc-jp",
                                       "--stdin-filename", "d/x.eds", "-"});
  ASSERT_EQ(all.error, "");
  EXPECT_TRUE(all.options.recursive);
  EXPECT_TRUE(all.options.strict);
  EXPECT_EQ(all.options.output, "out.sarif");
  EXPECT_EQ(all.options.encoding, Charset::EucJp);
  EXPECT_EQ(all.options.stdin_name, "d/x.eds");
  // The last --encoding counts; locale takes back a named one.
  EXPECT_FALSE(parse_options(Args{"--encoding=utf-8", "--encoding=locale"}).options.encoding.has_value());
  EXPECT_EQ(parse_options(Args{"--encoding", "shift-jis"}).options.encoding, Charset::ShiftJis);
}

// The escapes of the workflow commands, and the URI of a path: the bytes a
// name can hold that would end a command, a property or a URI early.
TEST(LintReportText, GithubEscapesAndUris) {
  EXPECT_EQ(github_message("50% a:b,c\r\nd"), "50%25 a:b,c%0D%0Ad");
  EXPECT_EQ(github_property("50% a:b,c\r\nd"), "50%25 a%3Ab%2Cc%0D%0Ad");
  EXPECT_EQ(uri_of_path("./d/a b#?.eds"), "d/a%20b%23%3F.eds");
  EXPECT_EQ(uri_of_path("d/\xe3\x81\x82\x83h.eds"), "d/%E3%81%82%83h.eds");
  EXPECT_EQ(uri_of_path("/abs/x.eds"), "file:///abs/x.eds");
  EXPECT_EQ(uri_of_path("../up/x.eds"), "../up/x.eds");
}

}  // namespace
}  // namespace lint
