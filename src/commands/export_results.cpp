#include "commands/command.h"
#include "commands/standard_output.h"
#include "records_module/records_client.h"

namespace commands {

// --export-results TARGET: one CSV row per attempt, streamed as the store is read.
int export_results(const Invocation& call) {
  return write_out_stream([&](const WritePiece& write) {
    return records::export_csv(*call.options.export_results, records::Export::kAttempts, write);
  });
}

}  // namespace commands
