#include "exam/options.h"

#include <getopt.h>

#include <cstring>

#include "exam/candidate_name.h"

namespace {

enum Id : int {
  kHelp = 1000,
  kVersion,
  kRecord,
  kCandidate,
  kExportResults,
  kInitStore,
  kTimeLimit,
  kCertificate,
  kBank,
  kBankFormat,
  kExportBank
};

const option kLongOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"record", required_argument, nullptr, kRecord},
    {"candidate", required_argument, nullptr, kCandidate},
    {"export-results", required_argument, nullptr, kExportResults},
    {"init-store", required_argument, nullptr, kInitStore},
    {"time-limit", required_argument, nullptr, kTimeLimit},
    {"certificate", required_argument, nullptr, kCertificate},
    {"bank", required_argument, nullptr, kBank},
    {"bank-format", required_argument, nullptr, kBankFormat},
    {"export-bank", required_argument, nullptr, kExportBank},
    {nullptr, 0, nullptr, 0},
};

void require_text(const char* name, const std::string& value) {
  if (value.empty()) throw UsageError("option '--" + std::string(name) + "' needs a value");
}

int minutes(const std::string& value) {
  const auto number = time_limit_minutes(value);
  if (!number) {
    throw UsageError("option '--time-limit' needs whole minutes from 1 to 600, not '" + value +
                     "'");
  }
  return *number;
}

BankFormat format(const char* name, const std::string& value) {
  const auto format = bank_format_named(value);
  if (!format) {
    throw UsageError("option '--" + std::string(name) + "' needs gift, aiken or json, not '" +
                     value + "'");
  }
  return *format;
}

}  // namespace

std::optional<int> time_limit_minutes(const std::string& value) {
  const bool digits = !value.empty() && value.size() <= 3 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const int number = digits ? std::stoi(value) : 0;
  if (number < 1 || number > 600) return std::nullopt;
  return number;
}

Options parse_options(const std::vector<std::string>& args) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());

  Options options;
  std::string error;
  optind = 0;  // a full reset: parse_options may run more than once in a process
  opterr = 0;  // errors are reported as one line by the caller, not by getopt
  for (;;) {
    int index = -1;
    const int id = getopt_long(argc, argv.data(), ":", kLongOptions, &index);
    if (id == -1) break;
    const std::string value = optarg != nullptr ? optarg : "";
    switch (id) {
      case kHelp:
        options.help = true;
        break;
      case kVersion:
        options.version = true;
        break;
      case kRecord:
        require_text("record", value);
        options.record = value;
        break;
      case kCandidate:
        options.candidate = value;
        break;
      case kExportResults:
        require_text("export-results", value);
        options.export_results = value;
        break;
      case kInitStore:
        require_text("init-store", value);
        options.init_store = value;
        break;
      case kCertificate:
        require_text("certificate", value);
        options.certificate = value;
        break;
      case kTimeLimit:
        options.time_limit = minutes(value);
        break;
      case kBank:
        require_text("bank", value);
        options.bank = value;
        break;
      case kBankFormat:
        options.bank_format = format("bank-format", value);
        break;
      case kExportBank:
        options.export_bank = format("export-bank", value);
        break;
      case ':':
        throw UsageError("option '" + std::string(argv[optind - 1]) + "' needs a value");
      default: {
        const char* word = argv[optind - 1];
        if (optopt != 0 && word != nullptr && std::strncmp(word, "--", 2) != 0) {
          throw UsageError("unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'");
        }
        throw UsageError("unknown option '" + std::string(word) + "'");
      }
    }
  }
  if (optind < argc) throw UsageError("unexpected argument '" + copies[optind] + "'");
  if (options.candidate) {
    if (const auto fault = candidate_name_fault(*options.candidate)) {
      throw UsageError("option '--candidate': the name " + *fault);
    }
  }
  if (options.bank_format && !options.bank) {
    throw UsageError("option '--bank-format' needs '--bank'");
  }
  if (options.bank && !options.bank_format) {
    options.bank_format = bank_format_of_path(*options.bank);
    if (!options.bank_format) {
      throw UsageError("cannot tell the format of '" + *options.bank +
                       "' from its name; give --bank-format gift, aiken or json");
    }
  }
  return options;
}

std::string usage_text() {
  return "Usage: quiz [OPTION]...\n"
         "A multiple-choice exam in one window. With no options it keeps nothing.\n"
         "\n"
         "  --record TARGET          keep every finished attempt in TARGET: a SQLite\n"
         "                           file path, or a PostgreSQL URI (postgresql://...)\n"
         "                           or connection string (service=exams)\n"
         "  --candidate NAME         the test-taker's name; without it, --record and\n"
         "                           --certificate ask for it on the first screen\n"
         "  --export-results TARGET  write the attempts TARGET holds to standard\n"
         "                           output as CSV, and exit\n"
         "  --init-store TARGET      create the tables in TARGET, and exit\n"
         "  --time-limit MINUTES     end the exam after MINUTES (1 to 600), counted\n"
         "                           from Start; the time left shows in the title\n"
         "  --certificate DIR        write a completion certificate (PDF) into DIR\n"
         "                           when the exam ends; asks for the name as --record\n"
         "  --bank FILE              ask the questions in FILE instead of the built-in\n"
         "                           ones; its format comes from its name (.gift,\n"
         "                           .txt for Aiken, .json) or from --bank-format\n"
         "  --bank-format FORMAT     read --bank as gift, aiken or json\n"
         "  --export-bank FORMAT     write the questions in use to standard output as\n"
         "                           gift, aiken or json, and exit\n"
         "  --help                   show this help, and exit\n"
         "  --version                show the version, and exit\n"
         "\n"
         "The options record, certificate, time-limit, bank and bank-format may\n"
         "also be set in /etc/quiz/quiz.conf and ~/.config/quiz/quiz.conf; see quiz(1).\n"
         "\n"
         "Exit status: 0 when the window is closed or the task is done; 1 when a\n"
         "target cannot work or the display cannot be opened; 2 for bad options,\n"
         "a bad configuration file or a bad question bank.\n";
}
