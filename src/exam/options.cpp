/*
 * Turns the argument list into an Options value by driving getopt_long with entries built from
 * option_table(), and writes the --help text from that same table. parse_options stores each value
 * through its row's set function, then checks options that depend on one another, then settles the
 * bank format. check_exam_name and check_against_bank are separate calls, made once the
 * configuration files are merged and the bank's size is known. Faults are thrown as UsageError, so
 * the first one found ends the work. getopt keeps its state in process-wide globals, so two
 * threads must not parse at once.
 */
#include "exam/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "attempt/candidate_name.h"
#include "attempt/target_kind.h"

namespace {

// A fault starting with a colon joins the option's name directly, as in "'--x': the name is
// blank"; another gets a space first, as in "'--x' needs ...".
std::string with_separator(const std::string& fault) {
  return fault.starts_with(':') ? fault : " " + fault;
}

}  // namespace

std::string where_set(const Options& options, const std::string& key) {
  // A key no file set gives an empty string, so callers can append the result to a message
  // unconditionally.
  const auto found = options.set_in.find(key);
  return found == options.set_in.end() ? std::string() : " (set in " + found->second + ")";
}

std::string exam_title(const Options& options) {
  return options.described.title.value_or(kStandardTitle);
}

Screens screens_in_use(const Options& options) {
  return options.screens.value_or(options.exam ? Screens::kExam : Screens::kStandard);
}

bool is_own_exam(const Options& options) {
  return options.exam || options.bank || options.time_limit || options.certificate ||
         options.pass_mark || options.draw;
}

namespace {

// Options that only mean something beside another one.
void check_option_pairs(const Options& options) {
  if (options.bank_format && !options.bank) {
    throw UsageError("option '--bank-format' needs '--bank'");
  }
  if (options.output && !options.report) {
    throw UsageError("option '--output' needs '--report'");
  }
  if (options.once && !options.room) throw UsageError("option '--once' needs '--room'");
  if (options.clear_access_code && !options.publish) {
    throw UsageError("option '--clear-access-code' needs '--publish'");
  }
  if (options.minutes && !options.grant_time) {
    throw UsageError("option '--minutes' needs '--grant-time'");
  }
  if ((options.candidates || options.reissue) && !options.tickets) {
    // With both options given, the message names --candidates alone.
    throw UsageError(std::string("option '--") + (options.candidates ? "candidates" : "reissue") +
                     "' needs '--tickets'");
  }
  if (options.candidate_id && !options.grant_time) {
    throw UsageError("option '--candidate-id' needs '--grant-time'");
  }
  if (options.attempt && !options.release && !options.end_sitting) {
    throw UsageError("option '--attempt' needs '--release' or '--end-sitting'");
  }
  if (options.reason && !options.grant_time && !options.release && !options.end_sitting &&
      !options.lift_lockout) {
    throw UsageError(
        "option '--reason' needs '--grant-time', '--release', '--end-sitting' or "
        "'--lift-lockout'");
  }
}

}  // namespace

Options parse_options(const std::vector<std::string>& args) {
  // getopt_long wants writable char pointers and may reorder them, so it works on copies. The
  // pointers stay valid because copies is not resized afterwards. Scanning starts at index 1, so
  // args must begin with the program's name.
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  // getopt needs null-terminated names, which a string_view does not promise. All the strings are
  // built before any c_str() is taken, since a growing vector would move them and leave the
  // pointers dangling.
  std::vector<std::string> names;
  for (const auto& row : option_table()) names.emplace_back(row.name);
  std::vector<option> long_options;
  for (std::size_t i = 0; i < option_table().size(); ++i) {
    // The id carries the row's index: row 3 gets 1003, and subtracting 1000 finds it again below.
    // Starting at 1000 keeps ids clear of the characters ':' and '?' that getopt returns for
    // faults.
    long_options.push_back({names[i].c_str(),
                            option_table()[i].argument != nullptr ? required_argument : no_argument,
                            nullptr, static_cast<int>(1000 + i)});
  }
  long_options.push_back({nullptr, 0, nullptr, 0});

  Options options;
  optind = 0;  // a full reset: parse_options may run more than once in a process
  opterr = 0;  // errors are reported as one line by the caller, not by getopt
  for (;;) {
    int index = -1;
    // The option string declares no short options; its leading colon makes a missing value return
    // ':' rather than '?'.
    const int id = getopt_long(argc, argv.data(), ":", long_options.data(), &index);
    if (id == -1) break;
    if (id == ':') {
      throw UsageError("option '" + std::string(argv[optind - 1]) + "' needs a value");
    }
    if (id < 1000) {
      const char* word = argv[optind - 1];
      if (optopt != 0 && word != nullptr && std::strncmp(word, "--", 2) != 0) {
        throw UsageError("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
      }
      throw UsageError("unknown option '" + std::string(word) + "'");
    }
    const OptionRow& row = option_table()[static_cast<std::size_t>(id - 1000)];
    // optarg is null for an option without an argument, and a std::string cannot be built from
    // null, hence the empty string.
    if (const auto fault = row.set(options, optarg != nullptr ? optarg : "")) {
      throw UsageError("option '--" + std::string(row.name) + "'" + with_separator(*fault));
    }
  }
  if (optind < argc) throw UsageError("unexpected argument '" + copies[optind] + "'");
  check_option_pairs(options);
  // Decided after the loop, so a --bank-format anywhere on the command line wins over the file's
  // name.
  if (options.bank && !options.bank_format) {
    options.bank_format = bank_format_of_path(*options.bank);
    options.bank_format_from_name = true;
    if (!options.bank_format) {
      throw UsageError("cannot tell the format of '" + *options.bank +
                       "' from its name; give --bank-format gift, aiken, json or moodlexml");
    }
  }
  return options;
}

// A published exam's bank and rules are the server's; a desk sits it from
// the server it keeps its attempts on.
void check_exam_name(const Options& options) {
  if (!options.exam_name) return;
  // The order matters: the record is dereferenced only after it is known to be set.
  if (!options.record || target_kind(*options.record) != TargetKind::kPostgres) {
    throw UsageError("option '--exam-name' needs '--record' naming the PostgreSQL server" +
                     where_set(options, "exam-name"));
  }
  for (const char* key :
       {"bank", "exam", "time-limit", "pass-mark", "shuffle", "draw", "seed", "certificate"}) {
    // Each key listed must name a row of the table, as the result is dereferenced directly;
    // renaming a row means changing the list too.
    const OptionRow* row = find_option(key);
    if (row->is_set(options)) {
      throw UsageError(
          "option '--exam-name' sits an exam as published, whose rules are the "
          "server's: '--" +
          std::string(key) + "' cannot be given" + where_set(options, key));
    }
  }
}

void check_against_bank(const Options& options, std::size_t bank_size) {
  if (options.seed && !options.shuffle && !options.draw) {
    throw UsageError("option '--seed' needs '--shuffle' or '--draw', whose order it replays");
  }
  // A draw equal to the bank is allowed: with 40 questions, 40 passes and 41 is refused.
  if (options.draw && static_cast<std::size_t>(*options.draw) > bank_size) {
    throw UsageError("option '--draw' needs a number of questions from 1 to the bank's " +
                     std::to_string(bank_size) + ", not '" + std::to_string(*options.draw) + "'");
  }
}

std::string usage_text() {
  std::string text =
      "Usage: quiz [OPTION]...\n"
      "A multiple-choice exam in one window. With no options it keeps nothing.\n"
      "\n";
  std::string keys;
  for (const auto& row : option_table()) {
    std::string head = "  --" + std::string(row.name);
    if (row.argument != nullptr) head += " " + std::string(row.argument);
    // Pads the head to the help column: "  --help" grows from 8 characters to 27. A head of 30
    // becomes 31, so a long one still has a space before its help.
    head.resize(std::max<std::size_t>(head.size() + 1, 27), ' ');
    std::string_view help = row.help;
    // Splits the help at newlines; the first piece follows the head and later ones are indented by
    // 27 spaces. A row with empty help prints nothing, not even its name.
    for (bool first = true; !help.empty(); first = false) {
      const auto end = help.find('\n');
      text += (first ? head : std::string(27, ' ')) + std::string(help.substr(0, end)) + "\n";
      help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
    }
    if (row.in_files) keys += (keys.empty() ? "" : ", ") + std::string(row.name);
  }
  // The keys, wrapped as the lines above.
  std::string key_lines = "  ";
  std::size_t line_start = 0;
  std::string_view rest = keys;
  while (!rest.empty()) {
    const auto comma = rest.find(", ");
    const std::string_view word =
        rest.substr(0, comma == std::string_view::npos ? rest.size() : comma + 1);
    // line_start is where the current line begins in key_lines, so the difference is its width,
    // indent included. The joining space is not counted: at width 66, an 8-character word still
    // fits and the line ends at 75.
    if (key_lines.size() - line_start + word.size() > 74) {
      key_lines += "\n  ";
      // Points at the first of the two indent spaces just added, so that the next width includes
      // them.
      line_start = key_lines.size() - 2;
    } else if (key_lines.size() > line_start + 2) {
      key_lines += ' ';
    }
    key_lines += word;
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 2);
  }
  return text +
         "\n"
         "These may also be set in /etc/quiz/quiz.conf and ~/.config/quiz/quiz.conf:\n" +
         key_lines +
         "; see quiz(1).\n"
         "\n"
         "Exit status: 0 when the window is closed or the task is done; 1 when a\n"
         "target cannot work or the display cannot be opened; 2 for bad options,\n"
         "a bad configuration file or a bad question bank.\n";
}
