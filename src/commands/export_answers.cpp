#include "commands/command.h"
#include "commands/standard_output.h"
#include "records_module/records_client.h"

namespace commands {

// --export-answers TARGET: one CSV row per answer, streamed as the store is read.
int export_answers(const Invocation& call) {
  return write_out_stream([&](const WritePiece& write) {
    return records::export_csv(*call.options.export_answers, records::Export::kAnswers, write);
  });
}

}  // namespace commands
