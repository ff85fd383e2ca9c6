#include "commands/command.h"
#include "commands/standard_output.h"
#include "records/records_client.h"
#include "text/error_line.h"

namespace commands {

// --send-spooled: what waits in this account's spool for the --record
// target, sent now (a timer runs it every few minutes), and exit. A store
// out of reach is one warning and status 1: the attempts wait for the next
// run, or the next exam.
int send_spooled(const Invocation& call) {
  if (!call.options.record) {
    print_error(
        "option '--send-spooled' needs '--record TARGET', on the command line or in a "
        "configuration file (see quiz --help)");
    return 2;
  }
  records::Recorder recorder(*call.options.record, warn, nullptr);
  if (!recorder.check_store()) return 1;
  const int sent = recorder.send_spooled();
  return write_out("sent " + std::to_string(sent) + "\n");
}

}  // namespace commands
