#include <algorithm>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/error_window.h"
#include "commands/load_bank.h"
#include "commands/standard_output.h"
#include "exam/config_file.h"
#include "exam/options.h"
#include "questions/question_bank.h"
#include "text/error_line.h"
#include "tk/interp.h"

namespace {

constexpr const char* kVersion = "1.0.0";

// The options from the command line, then the configuration files; nothing
// with status 2 after one line when they are wrong.
std::optional<Options> read_options(int argc, char** argv) {
  Options options;
  try {
    options = parse_options(std::vector<std::string>(argv, argv + argc));
  } catch (const UsageError& e) {
    print_error(std::string(e.what()) + " (see quiz --help)");
    return std::nullopt;
  }
  if (options.help || options.version) return options;
  try {
    apply_config(options, configuration_files(options));
  } catch (const ConfigError& e) {
    print_error(e.what());
    return std::nullopt;
  }
  return options;
}

// The program as the command line and the files ask it, to its exit status.
int run(int argc, char** argv) {
  const std::optional<Options> read = read_options(argc, argv);
  if (!read) return 2;
  const Options& options = *read;
  if (options.help) return write_out(usage_text());
  if (options.version) return write_out(std::string("quiz ") + kVersion + "\n");

  std::optional<QuestionBank> bank;
  try {
    bank = load_bank(options);
  } catch (const std::exception& e) {
    print_error(e.what());  // the HTML reader's module missing, or out of memory
    return 1;
  }
  if (!bank) return 2;
  try {
    check_against_bank(options, bank->size());
  } catch (const UsageError& e) {
    print_error(std::string(e.what()) + " (see quiz --help)");
    return 2;
  }

  try {
    return commands::selected_command(options)({options, *bank, argv[0]});
  } catch (const tk::DisplayError& e) {
    print_error(std::string("cannot open the display: ") + e.what());
    return 1;
  } catch (const std::exception& e) {
    print_error(e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe on standard output loses the listing, never the program.
  std::signal(SIGPIPE, SIG_IGN);
  fill_closed_standard_streams();

  // Looked for before the options are read, so that a fault in them shows too.
  const bool errors_in_window = std::find_if(argv + 1, argv + argc, [](const char* arg) {
                                  return std::string_view(arg) == "--errors-in-window";
                                }) != argv + argc;
  if (errors_in_window) keep_printed_lines();
  const int status = run(argc, argv);
  if (status != 0 && errors_in_window) {
    commands::show_errors_in_window(argv[0], printed_lines());
  }
  return status;
}
