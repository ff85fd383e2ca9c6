#include <stdexcept>

#include "commands/command.h"
#include "commands/standard_output.h"
#include "questions/bank_file.h"
#include "text/error_line.h"

namespace commands {

// --export-bank FORMAT: the bank read, written in another format.
int export_bank(const Invocation& call) {
  std::string written;
  try {
    written = write_bank(call.questions, *call.options.export_bank);
  } catch (const std::invalid_argument& e) {
    print_error(std::string("cannot write the bank in that format: ") + e.what());
    return 2;
  }
  return write_out(written);
}

}  // namespace commands
