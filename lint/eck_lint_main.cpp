// SPDX-License-Identifier: MIT
// eck-lint: the check of eck for many data files at once, without a screen.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <clocale>
#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lint/lint_check.h"
#include "lint/lint_cpus.h"
#include "lint/lint_guard.h"
#include "lint/lint_explain.h"
#include "lint/lint_fix.h"
#include "lint/lint_jobs.h"
#include "lint/lint_lsp.h"
#include "lint/lint_options.h"
#include "lint/lint_paths.h"
#include "lint/lint_report.h"
#include "lint/lint_select.h"
#include "lint/lint_stdin.h"
#include "lint/lint_text.h"
#include "platform/command_line.h"
#include "platform/host_services.h"
#include "platform/text_out.h"
#include "platform/safe_write.h"
#include "platform/translate.h"

namespace {

void put_err(const std::string& s) { platform::write_text(stderr, s); }

// One of eck-lint's messages: "eck-lint: " and the translated text in cs,
// its places filled by texts in cs.
void say(lint::Charset cs, const char* format, std::initializer_list<std::string_view> texts = {}) {
  put_err("eck-lint: " + lint::message_out(cs, format, texts) + "\n");
}

std::unique_ptr<lint::Reporter> make_reporter(const lint::Options& opt, std::FILE* out, lint::Charset cs) {
  switch (opt.format) {
    case lint::Format::Json:
      return std::make_unique<lint::JsonReporter>(out, ECK_VERSION);
    case lint::Format::Gcc:
      return std::make_unique<lint::GccReporter>(out, cs);
    case lint::Format::Github: {
      // On a CI runner, the step's summary gets a table of every finding.
      const char* summary = std::getenv("GITHUB_STEP_SUMMARY");
      return std::make_unique<lint::GithubReporter>(out, summary ? summary : "");
    }
    case lint::Format::Sarif:
    {
      // The log names the directory its relative paths start from.
      std::error_code ec;
      const std::filesystem::path here = std::filesystem::current_path(ec);
      return std::make_unique<lint::SarifReporter>(out, ECK_VERSION, ec ? std::string() : platform::host_string(here),
                                                   std::string(platform::path_separators()));
    }
    case lint::Format::Text:
      break;
  }
  return std::make_unique<lint::TextReporter>(out, cs, opt.quiet);
}

// --explain CODE: the code in any case.
int explain(std::string code, lint::Charset cs) {
  for (char& c : code)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const std::string text = lint::explain_text(code);
  if (text.empty()) {
    say(cs, _("no finding has the code %s; eck-lint --help names the manual page that lists them"),
        {lint::host_out(code, cs)});
    return 2;
  }
  platform::write_text(stdout, text);
  return std::fflush(stdout) == 0 ? 0 : 2;
}

bool read_whole(const std::string& host_name, std::string& out) {
  std::ifstream in(platform::host_path(host_name), std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The diff in the output's character set, each line made safe as the
// findings are.
std::string diff_out(const std::string& diff, lint::Charset cs) {
  std::string out;
  std::size_t at = 0;
  while (at < diff.size()) {
    std::size_t nl = diff.find('\n', at);
    if (nl == std::string::npos) nl = diff.size();
    out += lint::shift_jis_out(std::string_view(diff).substr(at, nl - at), cs) + "\n";
    at = nl + 1;
  }
  return out;
}

// --fix and --diff: each data file's fixes with one right outcome, made or
// shown, for the findings the run reports. Fixes are found by the whole-file view, so that a record past the
// point where the check stops is mended too. 0, or 2 when a file could not
// be read or written.
int make_fixes(const lint::Plan& plan, bool write, const lint::Selection& selection, lint::Charset cs, bool& any) {
  int status = 0;
  for (const lint::Target& t : plan.targets) {
    const std::string name = t.dir + "/" + t.host_name;
    std::string bytes;
    if (!read_whole(name, bytes)) {
      say(cs, _("%s: cannot be read"), {lint::host_out(t.path(), cs)});
      status = 2;
      continue;
    }
    const lint::FileReport whole = lint::check_memory(bytes, t.path(), true);
    // Only the findings the run reports (--select, --ignore) are mended.
    std::vector<lint::Fix> fixes = lint::find_fixes(bytes, whole);
    std::erase_if(fixes, [&](const lint::Fix& f) { return !selection.reports(f.first_code()); });
    if (fixes.empty()) continue;
    any = true;
    const std::string fixed = lint::apply_fixes(bytes, fixes);
    if (!write) {
      platform::write_text(stdout, diff_out(lint::unified_diff(t.path(), bytes, fixed), cs));
      continue;
    }
    platform::ReplaceOptions how;
    how.links = platform::Links::ReplaceTarget;
    const platform::WriteResult w = platform::replace_file(name, fixed, how);
    if (!w.ok()) {
      say(cs, _("%s: not fixed: %s"), {lint::host_out(t.path(), cs), lint::host_out(w.reason(), cs)});
      status = 2;
      continue;
    }
    for (const lint::Fix& f : fixes)
      say(cs, _("%s:%s: fixed [%s] %s"),
          {lint::host_out(t.path(), cs), std::to_string(f.line), f.first_code(),
           lint::host_out(_(f.what.c_str()), cs)});
  }
  return status;
}

}  // namespace

int main(int argc, char** host_argv) {
  // Bytes go in and out as they are, and the arguments are host names.
  platform::prepare_standard_streams();
  platform::HostArgv host_args(argc, host_argv);
  argc = host_args.argc();
  char** argv = host_args.argv();
  // The options are read in the C locale a program starts in. The locale
  // only decides how text goes out, and the messages' language; the check
  // itself runs in the C locale, as eck's does, so no byte is judged
  // differently.
  platform::start_translation();
  lint::ParseResult parsed = lint::parse_options({argv + (argc > 0 ? 1 : 0), argv + argc});
  lint::Options& opt = parsed.options;
  std::setlocale(LC_CTYPE, "");
  const lint::Charset locale_cs = lint::locale_charset();
  std::setlocale(LC_CTYPE, "C");
  if (parsed.error.empty() && opt.help) {
    platform::write_text(stdout, lint::message_out(locale_cs, lint::usage_text()));
    return std::fflush(stdout) == 0 ? 0 : 2;
  }
  if (parsed.error.empty() && opt.version) {
    platform::write_text(stdout, platform::version_text("eck-lint", ECK_VERSION));
    return std::fflush(stdout) == 0 ? 0 : 2;
  }
  // A log beyond the file-size limit fails and is reported; the other files
  // are still checked.
  platform::let_writes_fail_past_size_limit();

  if (!parsed.error.empty()) {
    say(locale_cs, _("%s\nTry 'eck-lint --help' for more information."), {lint::host_out(parsed.error, locale_cs)});
    return 2;
  }
  if (opt.explain) return explain(*opt.explain, opt.encoding.value_or(locale_cs));
  if (opt.lsp) {
    if (!opt.paths.empty()) {
      say(locale_cs, _("--lsp takes no path: the editor sends the documents"));
      return 2;
    }
    return lint::run_language_server(ECK_VERSION);
  }
  if ((opt.fix || opt.diff) && std::find(opt.paths.begin(), opt.paths.end(), "-") != opt.paths.end()) {
    say(locale_cs, _("--fix and --diff take data files, not the standard input"));
    return 2;
  }
  const lint::Charset cs = opt.encoding.value_or(locale_cs);
  // Without a path the current directory is checked; only a path the user
  // named is an error when it holds no data file.
  const bool named = !opt.paths.empty();
  if (!named) opt.paths.emplace_back(".");

  // Every path is looked at first; the reports then come in the order of
  // the command line, each report made beforehand (a path that cannot be
  // read, standard input) in its place.
  lint::Plan plan = lint::plan_paths(opt.paths, opt.recursive, named,
                                     [&] {
    return lint::check_stdin(opt.stdin_name.value_or("<stdin>"), opt.input_encoding, opt.whole);
  });
  if (!plan.error.empty()) {
    say(cs, "%s", {lint::host_out(plan.error, cs)});
    return 2;
  }
  for (const std::string& path : plan.nested)
    say(cs, _("%s: its subdirectories hold data files too; -r checks them"), {lint::host_out(path, cs)});
  // Nothing is written before it is known that no data file is written
  // over: not by the report, not by a log.
  const bool read_stdin = std::find(opt.paths.begin(), opt.paths.end(), "-") != opt.paths.end();
  const std::optional<platform::FileFacts> stdin_file = read_stdin ? platform::open_file_facts(0) : std::nullopt;
  if (opt.output) {
    if (const std::string refusal = lint::output_refusal(*opt.output, plan.targets, stdin_file, cs); !refusal.empty()) {
      put_err(refusal);
      return 2;
    }
  }
  const std::vector<std::string> logs = opt.write_log ? lint::log_names(plan.targets) : std::vector<std::string>{};
  if (opt.write_log) {
    if (const std::string refusal = lint::log_refusal(plan.targets, logs, stdin_file, cs); !refusal.empty()) {
      put_err(refusal);
      return 2;
    }
  }

  if (opt.fix || opt.diff) {
    bool any = false;
    const int fixed = make_fixes(plan, opt.fix && !opt.diff, opt.selection, cs, any);
    if (opt.diff) return fixed != 0 ? fixed : (any ? 1 : 0);
    if (fixed != 0) return fixed;
    // What is left is reported as by a check without --fix.
  }

  std::FILE* out = stdout;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> out_file(nullptr, &std::fclose);
  if (opt.output) {
    out_file.reset(platform::open_host_stream(*opt.output, "wb"));
    if (!out_file) {
      const int error = errno;
      say(cs, "%s: %s", {lint::host_out(*opt.output, cs), lint::host_out(platform::reason_text(error), cs)});
      return 2;
    }
    out = out_file.get();
  }
  // The file the report goes to, as it was opened.
  platform::FileFacts opened;
  const bool opened_known = out_file && platform::file_facts(AT_FDCWD, *opt.output, true, opened) == 0;
  std::unique_ptr<lint::Reporter> reporter = make_reporter(opt, out, cs);
  // The report's file, -o or the standard output, takes no log.
  const std::optional<platform::FileFacts> report_file = platform::open_file_facts(fileno(out));

  // Data files that share a log: said once, after the run, with the file
  // whose findings the log then holds.
  const std::vector<lint::SharedLog> shared = opt.write_log ? lint::shared_logs(plan.targets, logs)
                                                            : std::vector<lint::SharedLog>{};
  std::map<std::string, std::size_t> shared_of;
  for (std::size_t g = 0; g < shared.size(); ++g)
    for (const std::string& f : shared[g].files) shared_of.emplace(f, g);
  std::vector<std::optional<std::string>> holder(shared.size());

  lint::RunCounts counts;
  int status = 0;
  auto report = [&](lint::FileReport& r) {
    if (r.log) {
      if (const auto g = shared_of.find(r.path); g != shared_of.end()) holder[g->second] = r.path;
    }
    lint::apply_selection(r, opt.selection);
    reporter->file(r);
    // The findings come out before the messages about them.
    std::fflush(out);
    put_err(lint::error_lines(r, cs, !reporter->shows_utf8_warning()));
    counts.add(r);
    const bool warned = r.warnings > 0 || r.warns_utf8();
    if (!r.readable || r.log_failed)
      status = 2;
    else if ((r.errors != 0 || (opt.strict && warned)) && status == 0)
      status = 1;
  };

  std::string notice;
  const int jobs = lint::worker_count(opt.jobs, notice);
  put_err(lint::message_out(cs, notice));
  lint::check_in_order(plan.targets, plan.made, opt.write_log, jobs, report, report_file, opt.whole);
  reporter->finish();
  for (std::size_t g = 0; g < shared.size(); ++g)
    put_err(lint::shared_log_notice(shared[g], holder[g] ? &*holder[g] : nullptr, cs));
  if (const std::string trouble = reporter->finish_error(); !trouble.empty()) {
    say(cs, "%s", {lint::host_out(trouble, cs)});
    status = 2;
  }
  if (counts.files + counts.unreadable > 1) put_err(lint::message_out(cs, counts.line()));
  if (std::fflush(out) != 0 || std::ferror(out)) {
    if (opt.output)
      say(cs, _("cannot write %s"), {lint::host_out(*opt.output, cs)});
    else
      say(cs, _("cannot write the standard output"));
    return 2;
  }
  // A log the run wrote (NAME.log for NAME.eds) replaces a report of that
  // name: the report is then gone, which must not pass for a written one.
  if (opened_known) {
    platform::FileFacts now;
    if (platform::file_facts(AT_FDCWD, *opt.output, true, now) != 0 || !platform::same_file(now, opened)) {
      say(cs, _("%s: the report was replaced by a log of the same name; name the report otherwise or use --no-log"),
          {lint::host_out(*opt.output, cs)});
      return 2;
    }
  }
  if (out_file && std::fclose(out_file.release()) != 0) {
    say(cs, _("cannot write %s"), {lint::host_out(*opt.output, cs)});
    return 2;
  }
  return status;
}
