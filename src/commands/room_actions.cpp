#include <nlohmann/json.hpp>

#include "commands/command.h"
#include "commands/standard_output.h"
#include "records_module/records_client.h"
#include "text/error_line.h"

// What an invigilator does from the command line: each one call of the
// exam server's, refused by it unless the role is an invigilator's.
namespace commands {

namespace {

using nlohmann::json;

// The server's reply, or one line and nothing when it refused or could not
// be reached.
std::optional<json> called(const std::string& target, const std::string& function,
                           const json& arguments) {
  records::ExamServer server(target);
  const auto reply = server.call(function, arguments);
  if (reply.outcome != records::ExamServer::Outcome::kDone) {
    print_error(reply.text);
    return std::nullopt;
  }
  return json::parse(reply.text, nullptr, false);
}

json reason_of(const Options& options) {
  return options.reason ? json(*options.reason) : json(nullptr);
}

// "option '--X' needs ..." for each missing option, before anything is asked.
bool has_all(const char* option, std::initializer_list<std::pair<bool, const char*>> needs) {
  for (const auto& [given, what] : needs) {
    if (!given) {
      print_error(std::string("option '--") + option + "' needs " + what + " (see quiz --help)");
      return false;
    }
  }
  return true;
}

}  // namespace

// --grant-time TARGET --exam-name NAME (--candidate NAME | --candidate-id ID) --minutes N.
int grant_time(const Invocation& call) {
  const Options& o = call.options;
  if (!has_all("grant-time",
               {{o.exam_name.has_value(), "'--exam-name NAME'"},
                {o.candidate || o.candidate_id, "'--candidate NAME' or '--candidate-id ID'"},
                {o.minutes.has_value(), "'--minutes N'"}})) {
    return 2;
  }
  if (o.candidate && o.candidate_id) {
    print_error("option '--grant-time' names one candidate: '--candidate' or '--candidate-id'");
    return 2;
  }
  const std::string& who = o.candidate_id ? *o.candidate_id : *o.candidate;
  const auto reply =
      called(*o.grant_time, "grant", {*o.exam_name, who, std::to_string(*o.minutes), reason_of(o)});
  if (!reply) return 1;
  const json& attempt = reply->value("attempt_id", json());
  const std::string granted = "granted " + std::to_string(*o.minutes) + " minutes to " +
                              reply->value("candidate", who) + " for " + *o.exam_name;
  return write_out(granted +
                   (attempt.is_string()
                        ? " in the sitting under way (" + attempt.get<std::string>() + ")"
                        : " from their next sitting") +
                   "\n");
}

// --release TARGET --attempt ID.
int release_sitting(const Invocation& call) {
  const Options& o = call.options;
  if (!has_all("release", {{o.attempt.has_value(), "'--attempt ID'"}})) return 2;
  const auto reply = called(*o.release, "release", {*o.attempt, reason_of(o)});
  if (!reply) return 1;
  const std::string who = reply->value("candidate", "");
  return write_out("released " + *o.attempt + ": " + who +
                   " goes on at any desk by starting the exam again there\n");
}

// --end-sitting TARGET --attempt ID.
int end_sitting(const Invocation& call) {
  const Options& o = call.options;
  if (!has_all("end-sitting", {{o.attempt.has_value(), "'--attempt ID'"}})) return 2;
  const auto reply = called(*o.end_sitting, "end", {*o.attempt, reason_of(o)});
  if (!reply) return 1;
  return write_out("ended " + *o.attempt + ": " + std::to_string(reply->value("score", 0)) + "/" +
                   std::to_string(reply->value("questions", 0)) + " (" +
                   reply->value("percent", "") + ")\n");
}

// --lift-lockout TARGET --exam-name NAME.
int lift_lockout(const Invocation& call) {
  const Options& o = call.options;
  if (!has_all("lift-lockout", {{o.exam_name.has_value(), "'--exam-name NAME'"}})) return 2;
  const auto reply = called(*o.lift_lockout, "lift", {*o.exam_name, reason_of(o)});
  if (!reply) return 1;
  const int lifted = reply->value("lifted", 0);
  return write_out(lifted == 0 ? "nothing to lift: sittings of " + *o.exam_name + " may begin\n"
                               : "lifted: sittings of " + *o.exam_name + " may begin again\n");
}

}  // namespace commands
