/*
 * Returns the built-in bank or the one read from a file, and turns a BankError into a printed line
 * and an empty result. Other exceptions pass through to the caller.
 */
#include "commands/load_bank.h"

#include <string>

#include "questions/bank_file.h"
#include "text/error_line.h"

namespace {

// "FILE:LINE:COLUMN: " for a place in the bank file.
std::string bank_place(const std::string& path, TextPosition at) {
  return path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) + ": ";
}

}  // namespace

std::optional<QuestionBank> load_bank(const Options& options) {
  if (!options.bank) return make_question_bank();
  try {
    // bank_format is dereferenced unchecked, so it must be set whenever bank is.
    CheckedBank read =
        read_bank_file(*options.bank, {*options.bank_format, options.bank_format_from_name,
                                       options.skip_unsupported.value_or(false)});
    for (const auto& skipped : read.skipped) {
      print_error(bank_place(*options.bank, skipped.at) + "skipped: " + skipped.kind);
    }
    if (!read.skipped.empty()) {
      // One question kept and two left out print "1 question read, 2 skipped".
      const std::size_t shown = read.bank.size();
      print_error(*options.bank + ": " + std::to_string(shown) +
                  (shown == 1 ? " question read, " : " questions read, ") +
                  std::to_string(read.skipped.size()) + " skipped");
    }
    // The move is spelled out because returning a member would otherwise copy it.
    return std::move(read.bank);
  } catch (const BankError& e) {
    print_error(bank_place(*options.bank, e.at()) + e.what());
    return std::nullopt;
  }
}
