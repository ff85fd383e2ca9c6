#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "questions/bank_format.h"

// What the command line asks of one run of the program.
struct Options {
  bool help = false;
  bool version = false;
  std::optional<std::string> record;          // where attempts go
  std::optional<std::string> candidate;       // the test-taker's name
  std::optional<std::string> export_results;  // a store to write out as CSV
  std::optional<std::string> init_store;      // a store to create the schema in
  std::optional<int> time_limit;              // minutes, 1 to 600
  std::optional<std::string> certificate;     // a folder for completion certificates
  std::optional<std::string> bank;            // a question bank file
  std::optional<BankFormat> bank_format;      // its format, when given or told by its name
  std::optional<BankFormat> export_bank;      // write the bank in use in this format, and exit
};

// A command line the program cannot act on; what() is one line naming the fault.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses GNU-style long options (also "--name=value"); throws UsageError.
Options parse_options(const std::vector<std::string>& args);

// Whole minutes from 1 to 600, written in plain digits; nothing otherwise.
std::optional<int> time_limit_minutes(const std::string& value);

// The text --help prints.
std::string usage_text();
