// eck-lint: the check of eck for many data files at once, without a screen.

#include <clocale>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "lint/lint_check.h"
#include "lint/lint_jobs.h"
#include "lint/lint_options.h"
#include "lint/lint_paths.h"
#include "lint/lint_report.h"
#include "lint/lint_text.h"

namespace {

void put_err(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stderr); }

}  // namespace

int main(int argc, char** argv) {
  // The locale only decides how text goes out; the check itself runs in the
  // C locale, as eck's does, so no byte is judged differently.
  std::setlocale(LC_CTYPE, "");
  const lint::Charset cs = lint::locale_charset();
  std::setlocale(LC_CTYPE, "C");

  lint::ParseResult parsed = lint::parse_options({argv + (argc > 0 ? 1 : 0), argv + argc});
  if (!parsed.error.empty()) {
    put_err("eck-lint: " + lint::host_out(parsed.error, cs) +
            "\nTry 'eck-lint --help' for more information.\n");
    return 2;
  }
  const lint::Options& opt = parsed.options;
  if (opt.help) {
    std::fputs(lint::usage_text().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
  }
  if (opt.version) {
    std::printf("eck-lint %s\n", ECK_VERSION);
    return std::fflush(stdout) == 0 ? 0 : 2;
  }

  std::unique_ptr<lint::Reporter> reporter;
  if (opt.format == lint::Format::Json)
    reporter = std::make_unique<lint::JsonReporter>(stdout, ECK_VERSION);
  else
    reporter = std::make_unique<lint::TextReporter>(stdout, cs, opt.quiet);

  lint::Runner runner;
  int status = 0;
  auto report = [&](lint::FileReport& r) {
    reporter->file(r);
    // The findings come out before the messages about them.
    std::fflush(stdout);
    put_err(lint::error_lines(r, cs));
    if (!r.readable)
      status = 2;
    else if (r.errors != 0 && status == 0)
      status = 1;
  };

  // Every path is looked at first; the reports then come in the order of
  // the command line, each unreadable path in its place.
  std::vector<lint::Target> targets;
  std::vector<std::pair<std::size_t, lint::FileReport>> unreadable;
  for (const std::string& path : opt.paths) {
    lint::Expanded e = lint::expand_path(path);
    if (!e.error.empty()) {
      lint::FileReport r;
      r.path = path;
      r.readable = false;
      r.messages.push_back(e.error);
      unreadable.emplace_back(targets.size(), std::move(r));
    }
    for (lint::Target& t : e.targets) targets.push_back(std::move(t));
  }
  std::size_t next_unreadable = 0, reported = 0;
  auto report_unreadable_before = [&](std::size_t position) {
    for (; next_unreadable < unreadable.size() && unreadable[next_unreadable].first <= position;
         ++next_unreadable)
      report(unreadable[next_unreadable].second);
  };
  lint::check_all(runner, targets, opt.write_log, opt.jobs > 0 ? opt.jobs : lint::default_jobs(),
                  [&](lint::FileReport& r) {
                    report_unreadable_before(reported++);
                    report(r);
                  });
  report_unreadable_before(targets.size());
  reporter->finish();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    put_err("eck-lint: cannot write the standard output\n");
    return 2;
  }
  return status;
}
