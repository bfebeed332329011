// One data file checked in-process by the runner eck-lint uses.
#include "lint/lint_check.h"

#include <gtest/gtest.h>

#include <string>

#include "lint/lint_jobs.h"
#include "platform/testing/memfs.h"

namespace lint {
namespace {

// Lines, each ended with CR LF.
std::string lines(std::initializer_list<std::string_view> all) {
  std::string out;
  for (std::string_view l : all) out.append(l).append("\r\n");
  return out;
}

// One unit, one good choice-kind record.
const std::string kGood = lines(
    {"comment", "title 1", "1", "unit", "0 0", "question", "apple orange", "the answer is @apple", "about"});
// Three units; a record for unit 2, good only where three units are known.
const std::string kThreeUnits = lines(
    {"comment", "title 1", "3", "u1", "u2", "u3", "2 0", "question", "apple orange", "@apple", "about"});
// A bad unit count line: the record's unit number is judged against the
// unit count a good line set before, 0 in a fresh checker.
const std::string kBadUnitCount =
    lines({"comment", "title 1", "x", "0 0", "question", "apple orange", "@apple", "about"});

// Opens each file a given number of times, then refuses: the data file
// disappears in the middle of a check.
class VanishingFiles : public platform::MemoryFileSystem {
 public:
  int opens_left = 0;
  std::unique_ptr<platform::InputFile> open_read(std::string_view name) override {
    if (opens_left-- <= 0) return nullptr;
    return MemoryFileSystem::open_read(name);
  }
};

Target target(const std::string& name) { return {".", "", name, name, nullptr}; }

TEST(LintCheck, GoodFileHasNoFindings) {
  platform::MemoryFileSystem fs;
  fs.files["g.eds"] = kGood;
  Runner runner(fs, fs);
  FileReport r = runner.check(target("g.eds"), true);
  EXPECT_TRUE(r.readable);
  EXPECT_EQ(r.errors, 0);
  EXPECT_EQ(r.line, 10);
  EXPECT_TRUE(r.findings.empty());
  EXPECT_FALSE(r.log.has_value());
  EXPECT_EQ(fs.files.count("g.log"), 0u);
}

TEST(LintCheck, NothingIsCarriedFromOneFileToTheNext) {
  platform::MemoryFileSystem fs;
  fs.files["a.eds"] = kThreeUnits;
  fs.files["b.eds"] = kBadUnitCount;
  Runner runner(fs, fs);
  FileReport alone = runner.check(target("b.eds"), false);
  ASSERT_TRUE(runner.check(target("a.eds"), false).findings.empty());
  FileReport after = runner.check(target("b.eds"), false);
  ASSERT_FALSE(alone.findings.empty());
  ASSERT_EQ(after.findings.size(), alone.findings.size());
  for (std::size_t i = 0; i < alone.findings.size(); ++i) {
    EXPECT_EQ(after.findings[i].line, alone.findings[i].line);
    EXPECT_EQ(after.findings[i].text, alone.findings[i].text);
  }
  EXPECT_EQ(after.errors, alone.errors);
  // With the three units of a.eds kept, the code line 0 0 would be good.
  EXPECT_EQ(alone.errors, 2);
}

TEST(LintCheck, FileThatCannotBeOpenedIsNotCheckedAndGetsNoLog) {
  platform::MemoryFileSystem fs;
  fs.files["u.eds"] = kGood;
  fs.unreadable["u.eds"] = true;
  Runner runner(fs, fs);
  FileReport r = runner.check(target("u.eds"), true);
  EXPECT_FALSE(r.readable);
  EXPECT_EQ(r.errors, 0);
  EXPECT_FALSE(r.log.has_value());
  EXPECT_EQ(fs.files.count("u.log"), 0u);
}

TEST(LintCheck, FileLostDuringTheCheckIsNotReadable) {
  // The first open is eck-lint's own look at the bytes, then one per pass:
  // the passes after the first good_passes find the file gone.
  for (int good_passes = 0; good_passes < 5; ++good_passes) {
    SCOPED_TRACE(good_passes);
    VanishingFiles fs;
    fs.files["v.eds"] = kGood;
    fs.opens_left = 1 + good_passes;
    Runner runner(fs, fs);
    FileReport r = runner.check(target("v.eds"), true);
    EXPECT_FALSE(r.readable);
    // Never a clean result for a file that was not read to its end.
    EXPECT_NE(r.errors, 0);
  }
}

TEST(LintJobs, ReportsCrossThePipeWhole) {
  FileReport r;
  r.path = "dir/\x83h.eds";
  r.errors = 14;
  r.line = 30;
  r.interrupted = true;
  r.warnings = 1;
  r.findings = {{6, " \x8d\x73 text", false}, {0, "", true}};
  r.log = "dir/\x83h.log";
  r.not_shift_jis = true;
  r.messages = {"Cannot open input file."};
  const std::string bytes = encode_report(r);
  FileReport back;
  ASSERT_TRUE(decode_report(bytes, back));
  EXPECT_EQ(encode_report(back), bytes);
  EXPECT_EQ(back.findings[0].text, r.findings[0].text);
  EXPECT_EQ(back.log, r.log);
  // A report cut short, or with bytes after it, is refused.
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, bytes.size() / 2, bytes.size() - 1})
    EXPECT_FALSE(decode_report(std::string_view(bytes).substr(0, n), back)) << n;
  EXPECT_FALSE(decode_report(bytes + "x", back));
  FileReport no_log;
  ASSERT_TRUE(decode_report(encode_report(no_log), back));
  EXPECT_FALSE(back.log.has_value());
}

}  // namespace
}  // namespace lint
