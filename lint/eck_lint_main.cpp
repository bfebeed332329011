// eck-lint: the check of eck for many data files at once, without a screen.

#include <clocale>
#include <cstdio>
#include <memory>

#include "lint/lint_jobs.h"
#include "lint/lint_options.h"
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

  lint::check_paths(opt.paths, opt.write_log, opt.jobs > 0 ? opt.jobs : lint::default_jobs(), report);
  reporter->finish();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    put_err("eck-lint: cannot write the standard output\n");
    return 2;
  }
  return status;
}
