// SPDX-License-Identifier: MIT
#include "lint/lint_options.h"

#include <getopt.h>

#include <charconv>
#include <string_view>

#include "platform/translate.h"

namespace lint {

namespace {

// Turns the words of a command line into an Options value or one error message, and holds the help
// text. getopt_long scans a copy of the words against the two option tables, and a switch stores
// each result, handing values that need checking to small parsers that report failure by returning
// false. The first bad word ends the parse with error set. Values from 256 up stand for options
// with no short letter: they lie above every character code, so one switch serves both kinds. The
// scan state lives in getopt's globals, so two parses must not run at the same time.
enum LongOnly {
  kVersion = 256,
  kNoLog,
  kFormat,
  kEncoding,
  kStdinName,
  kStrict,
  kSelect,
  kIgnore,
  kInputEncoding,
  kAll,
  kExplain,
  kFix,
  kDiff,
  kLsp
};

// A long option with a short twin carries the twin's letter, so --jobs and -j reach the same case.
// The null flag pointer makes getopt_long return the last field instead of storing it. The
// all-null entry ends the table both for getopt_long and for the loop in long_option_error.
constexpr option kLong[] = {
    {"format", required_argument, nullptr, kFormat},
    {"quiet", no_argument, nullptr, 'q'},
    {"no-log", no_argument, nullptr, kNoLog},
    {"jobs", required_argument, nullptr, 'j'},
    {"output", required_argument, nullptr, 'o'},
    {"encoding", required_argument, nullptr, kEncoding},
    {"recursive", no_argument, nullptr, 'r'},
    {"stdin-filename", required_argument, nullptr, kStdinName},
    {"strict", no_argument, nullptr, kStrict},
    {"select", required_argument, nullptr, kSelect},
    {"ignore", required_argument, nullptr, kIgnore},
    {"input-encoding", required_argument, nullptr, kInputEncoding},
    {"all", no_argument, nullptr, kAll},
    {"explain", required_argument, nullptr, kExplain},
    {"fix", no_argument, nullptr, kFix},
    {"diff", no_argument, nullptr, kDiff},
    {"lsp", no_argument, nullptr, kLsp},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};
// The leading colon has a missing value reported as ':' rather than '?'.
constexpr const char* kShort = ":hqj:o:r";

// The whole text must be one decimal number of at least 1; jobs is left as it was on failure. "4x"
// fails because the scan stops before the end, "0" and "-3" because they are below 1, and an empty
// text because it holds no digits. "99999999999" overflows and becomes INT32_MAX, while the same
// number with a minus sign falls through to the refusal.
bool parse_jobs(std::string_view text, int& jobs) {
  int n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // A number too large for an int is still a number: it is held to the
  // bound on workers like any other large one.
  if (ec == std::errc::result_out_of_range && end == text.data() + text.size() && !text.empty() &&
      text[0] != '-') {
    jobs = INT32_MAX;
    return true;
  }
  if (ec != std::errc() || end != text.data() + text.size() || n < 1) return false;
  jobs = n;
  return true;
}

// The name must match in full and in lower case; format is left untouched when none does.
bool parse_format(std::string_view text, Format& format) {
  struct Name {
    std::string_view name;
    Format format;
  };
  static constexpr Name kNames[] = {{"text", Format::Text},
                                    {"json", Format::Json},
                                    {"gcc", Format::Gcc},
                                    {"github", Format::Github},
                                    {"sarif", Format::Sarif}};
  for (const Name& n : kNames)
    if (n.name == text) {
      format = n.format;
      return true;
    }
  return false;
}

// The long option an unknown or ambiguous word names, for the message.
std::string long_option_error(std::string_view word) {
  // Drops the leading dashes and any value: "--st=x" has its "=" at 4, so 4 - 2 = 2 characters
  // remain, "st". Without "=", the rest of the word is taken.
  std::string_view name = word.substr(2, word.find('=') == std::string_view::npos ? std::string_view::npos
                                                                                  : word.find('=') - 2);
  std::string matches;
  for (const option* o = kLong; o->name; ++o)
    if (std::string_view(o->name).starts_with(name)) matches += std::string(" --") + o->name;
  // Each match was added with a space before it, so a space after position 0 means at least two
  // matches: "--st" collects " --stdin-filename --strict", with the second space at 17. The test
  // for an empty name keeps a word such as "--=x" from listing the whole table, since every name
  // begins with the empty string.
  if (!name.empty() && matches.find(' ', 1) != std::string::npos)
    return platform::fill(_("option '--%s' is ambiguous; possibilities:%s"), {name, matches});
  return platform::fill(_("unknown option '%s'"), {word});
}

}  // namespace

// On an error the options keep what was set before the bad word, so error has to be looked at
// first. When an option that sets a single value is repeated, the last one counts.
ParseResult parse_options(std::span<const char* const> args) {
  ParseResult r;
  Options& o = r.options;
  // getopt_long reorders the words it is given, so it gets a copy of the
  // list, with a program name in front.
  std::vector<char*> argv;
  // These strings own the characters that argv and optarg point into. The vector must not grow
  // once the pointers are taken, and what outlives this call has to be copied out of it.
  std::vector<std::string> words(args.begin(), args.end());
  std::string program = "eck-lint";
  argv.push_back(program.data());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The closing null pointer is not counted, as with the argv that main receives.
  const int argc = static_cast<int>(argv.size() - 1);

  opterr = 0;  // the messages are this program's own
  // With GNU getopt, 0 rather than 1 also resets the hidden position inside a group of short
  // options, which an earlier parse that ended in an error may have left behind.
  optind = 0;  // a fresh scan, however often this runs
  int index = 0;
  for (int c; (c = getopt_long(argc, argv.data(), kShort, kLong, &index)) != -1;) {
    // optarg is null for an option without a value, and a string_view must not be built from null.
    const std::string_view value = optarg ? optarg : "";
    switch (c) {
      // The scan goes on after --help and --version, so a bad word later in the line still gives
      // an error.
      case 'h':
        o.help = true;
        break;
      case kVersion:
        o.version = true;
        break;
      case 'q':
        o.quiet = true;
        break;
      case kNoLog:
        o.write_log = false;
        break;
      case 'r':
        o.recursive = true;
        break;
      case kStrict:
        o.strict = true;
        break;
      case kFormat:
        if (!parse_format(value, o.format)) {
          r.error = _("--format takes text, json, gcc, github or sarif, as --format=gcc");
          return r;
        }
        break;
      case 'j':
        if (!parse_jobs(value, o.jobs)) {
          r.error = _("--jobs takes a number of at least 1, as --jobs=4 or -j 4");
          return r;
        }
        break;
      case 'o':
        // "--output=" does carry a value for getopt_long, an empty one, so it is caught here and
        // not under ':'.
        if (value.empty()) {
          r.error = _("--output takes the name of a file");
          return r;
        }
        o.output = std::string(value);
        break;
      case kEncoding: {
        Charset cs;
        if (value == "locale") {
          // Clears what an earlier --encoding set, so the last one given decides.
          o.encoding.reset();
        } else if (charset_named(value, cs)) {
          o.encoding = cs;
        } else {
          r.error = _("--encoding takes utf-8, shift-jis, euc-jp or locale");
          return r;
        }
        break;
      }
      case kInputEncoding: {
        Charset cs;
        if (value == "auto") {
          // charset_named also knows EUC-JP, which InputEncoding has no value for, so it is
          // refused here. cs is read only after the name was recognised.
          o.input_encoding = InputEncoding::Auto;
        } else if (charset_named(value, cs) && cs != Charset::EucJp) {
          o.input_encoding = cs == Charset::Utf8 ? InputEncoding::Utf8 : InputEncoding::ShiftJis;
        } else {
          r.error = _("--input-encoding takes shift-jis, utf-8 or auto");
          return r;
        }
        break;
      }
      case kAll:
        o.whole = true;
        break;
      // The code is not checked here. Even an empty value makes the optional hold something, which
      // differs from the option not being given; the same is true of --stdin-filename.
      case kExplain:
        o.explain = std::string(value);
        break;
      // Combinations are not judged in this function: --fix, --diff and --lsp given together leave
      // all three flags set.
      case kFix:
        o.fix = true;
        break;
      case kDiff:
        o.diff = true;
        break;
      case kLsp:
        o.lsp = true;
        break;
      case kStdinName:
        o.stdin_name = std::string(value);
        break;
      case kSelect:
      case kIgnore:
        // An empty result means the codes were accepted. Overwriting error loses nothing, since
        // any earlier error has already returned.
        r.error = add_codes(c == kSelect ? "select" : "ignore", value,
                            c == kSelect ? o.selection.select : o.selection.ignore);
        if (!r.error.empty()) return r;
        break;
      case ':':
        // A long option without a letter leaves its table value in optopt, so "--format" with
        // nothing after it gives 258 and is named by its word, the one just before optind.
        // "--jobs" shares the letter j and is therefore reported as -j.
        r.error = (optopt >= 256 || optopt == 0)
                      ? platform::fill(_("option '%s' needs a value"), {argv[optind - 1]})
                      : platform::fill(_("option -%s needs a value"), {std::string(1, static_cast<char>(optopt))});
        return r;
      default:  // '?'
        // An unknown letter is held in optopt, which names it even inside a group such as -qx. An
        // unknown or ambiguous long word leaves 0 there, and the word is read back from argv.
        if (optopt != 0)
          r.error = platform::fill(_("unknown option -%s"), {std::string(1, static_cast<char>(optopt))});
        else
          r.error = long_option_error(argv[optind - 1]);
        return r;
    }
  }
  // getopt_long moves the words that are not options behind the others and keeps their order, so
  // "a.eds -q b.eds" leaves a.eds and b.eds from optind on. No path at all leaves the list empty.
  for (int i = optind; i < argc; ++i) o.paths.emplace_back(argv[static_cast<std::size_t>(i)]);
  return r;
}

// The adjacent literals join into one string, so the whole help is a single message for
// translation. The text is not built from kLong: a new option needs its table entry, its case in
// parse_options and its lines here.
std::string usage_text() {
  return _("Usage: eck-lint [OPTION]... [PATH]...\n"
         "Check exercise data files (*.eds) as eck does, without a screen.\n"
         "A PATH is a data file or a directory, whose data files are all checked;\n"
         "- is standard input. With no PATH the current directory is checked.\n"
         "\n"
         "      --format=FMT   text: PATH:LINE: TEXT or PATH: TEXT, the log's texts\n"
         "                     (the default)\n"
         "                     json: one JSON document\n"
         "                     gcc: PATH:LINE:1: error: TEXT [CODE], for editors\n"
         "                     github: workflow commands that annotate the files\n"
         "                     sarif: one SARIF 2.1.0 log, for code scanning\n"
         "  -o, --output=FILE  write the report to FILE instead of the standard output\n"
         "      --encoding=ENC text and gcc output in utf-8, shift-jis, euc-jp or locale\n"
         "                     (default: locale, UTF-8 where it cannot show Japanese)\n"
         "  -r, --recursive    check the data files in subdirectories too\n"
         "      --stdin-filename=NAME  the name standard input (-) has in the report\n"
         "      --strict       warnings count as errors for the exit status\n"
         "      --select=CODES report only the findings whose codes begin with one of\n"
         "                     CODES, parted by commas (E502, E7, W)\n"
         "      --ignore=CODES report none of the findings whose codes begin with one\n"
         "                     of CODES; the exit status follows what is reported\n"
         "  -q, --quiet        print only the summary line of each file with errors (text)\n"
         "      --no-log       write no error log beside the data files\n"
         "  -j, --jobs=N       check N files at a time (default: one per processor\n"
         "                     this run may use)\n"
         "\n"
         "For editors:\n"
         "      --input-encoding=ENC  standard input (-) is shift-jis, utf-8 or auto\n"
         "                     (default: auto, UTF-8 when it is valid UTF-8 and not\n"
         "                     Shift-JIS); UTF-8 is judged as the Shift-JIS it would be\n"
         "      --all          every pass on every record, past the points where the\n"
         "                     check stops; findings it would not reach are marked\n"
         "      --fix          mend the findings that have exactly one right mend\n"
         "      --diff         print those mends as a unified diff, write nothing\n"
         "      --explain=CODE what a finding's code judges and how to mend it\n"
         "      --lsp          serve the language server protocol on the standard streams\n"
         "\n"
         "  -h, --help         show this help and exit\n"
         "      --version      show the version and exit\n"
         "\n"
         "Exit status: 0 when no file has errors, 1 when some file has errors\n"
         "(or warnings, with --strict), 2 on a usage error, when a path cannot be\n"
         "read or when a path holds no data file.\n");
}

}  // namespace lint
