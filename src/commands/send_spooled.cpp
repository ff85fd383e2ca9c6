#include "attempt/target_kind.h"
#include "commands/command.h"
#include "commands/standard_output.h"
#include "desk/server_journal.h"
#include "records_module/records_client.h"
#include "text/error_line.h"

namespace commands {

namespace {

// What desks' journals hold for an exam server: sent in order, one try each;
// a submitted sitting's journal goes once all of it arrived, an unfinished
// one stays for its candidate to resume. Returns the submits sent.
int send_server_journals(const std::string& target) {
  int sent = 0;
  std::optional<records::ExamServer> server;
  for (auto& [journal, read] : ServerJournal::left(target, std::nullopt)) {
    if (!server) server.emplace(target);
    bool arrived = true;
    for (const auto& call : read.calls) {
      arrived = server->call(call.function, call.arguments).outcome !=
                records::ExamServer::Outcome::kUnreachable;
      if (!arrived) return sent;  // the rest at the next try
    }
    if (!read.calls.empty() && read.calls.back().function == "submit") {
      journal.remove();
      ++sent;
    }
  }
  return sent;
}

}  // namespace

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
  int sent = recorder.send_spooled();
  if (target_kind(*call.options.record) == TargetKind::kPostgres) {
    sent += send_server_journals(*call.options.record);
  }
  return write_out("sent " + std::to_string(sent) + "\n");
}

}  // namespace commands
