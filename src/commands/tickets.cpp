#include <nlohmann/json.hpp>

#include "attempt/roster.h"
#include "commands/command.h"
#include "commands/standard_output.h"
#include "files/regular_file.h"
#include "records_module/records_client.h"
#include "text/error_line.h"

// The administrator issues an exam's tickets to its roster; the
// invigilator looks up where each stands.
namespace commands {

namespace {

using nlohmann::json;

// The roster file as JSON for the server, or one line and nothing.
std::optional<std::string> roster_json(const std::string& path) {
  try {
    json roster = json::array();
    for (const RosterEntry& entry : read_roster(read_regular_file(path, kMaxRosterBytes))) {
      roster.push_back(
          {{"candidate", entry.candidate},
           {"candidate_id", entry.candidate_id ? json(*entry.candidate_id) : json(nullptr)}});
    }
    return roster.dump();
  } catch (const FileFault& e) {
    print_error(path + ": " + e.what());
  } catch (const RosterError& e) {
    print_error(path + ": " + e.what());
  }
  return std::nullopt;
}

bool needs_exam_name(const char* option, const Options& o) {
  if (o.exam_name) return true;
  print_error(std::string("option '--") + option + "' needs '--exam-name NAME' (see quiz --help)");
  return false;
}

}  // namespace

// --tickets TARGET --exam-name NAME --candidates FILE [--reissue].
int issue_tickets(const Invocation& call) {
  const Options& o = call.options;
  if (!needs_exam_name("tickets", o)) return 2;
  if (!o.candidates) {
    print_error("option '--tickets' needs '--candidates FILE', the roster (see quiz --help)");
    return 2;
  }
  const auto roster = roster_json(*o.candidates);
  if (!roster) return 2;
  // A row without a ticket (its last cell empty: a ticket never is) is a
  // candidate who holds one already.
  long long kept = 0;
  const int status = write_out_stream([&](const WritePiece& write) {
    return records::tickets(*o.tickets, *o.exam_name, roster, o.reissue,
                            [&](std::string_view chunk) {
                              for (auto at = chunk.find(",\r\n"); at != std::string_view::npos;
                                   at = chunk.find(",\r\n", at + 1)) {
                                ++kept;
                              }
                              return write(chunk);
                            });
  });
  if (status == 0 && kept > 0) {
    print_error(std::to_string(kept) + (kept == 1 ? " candidate holds" : " candidates hold") +
                " a ticket already, listed without one: '--reissue' gives a new one in its "
                "place");
  }
  return status;
}

// --ticket-states TARGET --exam-name NAME.
int ticket_states(const Invocation& call) {
  const Options& o = call.options;
  if (!needs_exam_name("ticket-states", o)) return 2;
  return write_out_stream([&](const WritePiece& write) {
    return records::tickets(*o.ticket_states, *o.exam_name, std::nullopt, false, write);
  });
}

}  // namespace commands
