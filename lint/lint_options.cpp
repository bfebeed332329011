#include "lint/lint_options.h"

#include <charconv>
#include <string_view>

namespace lint {

namespace {

bool parse_jobs(std::string_view text, int& jobs) {
  int n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1) return false;
  jobs = n;
  return true;
}

}  // namespace

ParseResult parse_options(std::span<const char* const> args) {
  ParseResult r;
  Options& o = r.options;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (options_end || a.size() < 2 || a[0] != '-') {
      o.paths.emplace_back(a);  // "-" alone is a path as well
      continue;
    }
    if (a == "--") {
      options_end = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--quiet" || a == "-q") {
      o.quiet = true;
    } else if (a == "--no-log") {
      o.write_log = false;
    } else if (a == "--format=text") {
      o.format = Format::Text;
    } else if (a == "--format=json") {
      o.format = Format::Json;
    } else if (a.starts_with("--jobs=") || a.starts_with("-j")) {
      std::string_view n = a.starts_with("--jobs=") ? a.substr(7) : a.substr(2);
      if (a == "-j" && i + 1 < args.size()) n = args[++i];
      if (!parse_jobs(n, o.jobs)) {
        r.error = "--jobs takes a number of at least 1, as --jobs=4 or -j 4";
        return r;
      }
    } else if (a.starts_with("--format")) {
      r.error = "--format takes text or json, as --format=text or --format=json";
      return r;
    } else {
      r.error = "unknown option " + std::string(a);
      return r;
    }
  }
  if (o.paths.empty()) o.paths.emplace_back(".");
  return r;
}

std::string usage_text() {
  return "Usage: eck-lint [OPTION]... [PATH]...\n"
         "Check exercise data files (*.eds) as eck does, without a screen.\n"
         "A PATH is a data file or a directory, whose data files are all checked;\n"
         "with no PATH the current directory is checked.\n"
         "\n"
         "  --format=text   one line per finding, PATH:LINE: TEXT or PATH: TEXT (default)\n"
         "  --format=json   one JSON document on the standard output\n"
         "  -q, --quiet     print only the summary line of each file with errors (text)\n"
         "      --no-log    write no error log beside the data files\n"
         "  -j, --jobs=N    check N files at a time (default: one per processor)\n"
         "  -h, --help      show this help and exit\n"
         "      --version   show the version and exit\n"
         "\n"
         "Exit status: 0 when no file has errors, 1 when some file has errors,\n"
         "2 on a usage error or when a path cannot be read.\n";
}

}  // namespace lint
