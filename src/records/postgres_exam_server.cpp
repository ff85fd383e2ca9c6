/*
 * Publishes exams to a PostgreSQL server and passes the desks' and the invigilator's calls on to
 * statements there. Statement texts are looked up by name at compile time. The listing methods
 * hand their statement to each_aggregate, which gives the caller's callback one row at a time as
 * optional texts. publish runs a transaction of its own and gives up the connection on a
 * StoreError, while call_server_function sends a single statement and turns a refusal found in the
 * reply into an exception.
 */
#include <nlohmann/json.hpp>

#include "attempt/uuid.h"
#include "records/named_query.h"
#include "records/postgres_store.h"
#include "records/sha256.h"
#include "records_sql.h"

// Exams published on the server, and the desks' calls to sit them.
namespace {

using nlohmann::json;

consteval std::string_view query(std::string_view name) {
  return named_query(sql::postgres_exam_server_queries, name);
}

// The desks' and the invigilator's functions, by the names callers use.
struct ServerCall {
  std::string_view name;
  std::string_view call;
};
// A caller's name only picks a row of this table and never becomes part of the SQL, so a function
// is callable by name only once it is listed here.
constexpr ServerCall kServerCalls[] = {
    {"exam", query("exam")},
    {"begin", query("begin")},
    {"choice", query("choice")},
    {"sitting", query("sitting")},
    {"submit", query("submit")},
    {"heartbeat", query("heartbeat")},
    {"grant", query("grant")},
    {"release", query("release")},
    {"end", query("end")},
    {"lift", query("lift")},
    {"grant_sitting", query("grant_sitting")},
};

}  // namespace

PublishOutcome PostgresStore::publish(const std::string& exam_json) {
  json exam = json::parse(exam_json);
  std::optional<std::string> salt, hashed;
  if (exam.contains("access_code") && exam["access_code"].is_string()) {
    // Each publishing draws a new salt, so one code given twice is hashed differently. Without a
    // code, salt and hashed both stay nullopt.
    salt = random_uuid();
    hashed = sha256_hex(*salt + exam["access_code"].get<std::string>());
  }
  const bool clear_code = exam.value("clear_access_code", false);
  // Both keys must go before exam.dump() below, or the code in clear would be sent with the exam.
  exam.erase("access_code");
  exam.erase("clear_access_code");
  // query("begin") would fetch the desks' call of that name here, so the transaction's own
  // statement is taken from the store's set.
  exec(named_query(sql::postgres_store_queries, "begin"));
  try {
    const Result inserted = exec(query("publish"), {exam.dump(), salt, hashed});
    PublishOutcome outcome = PublishOutcome::kNew;
    if (inserted.affected() != "1") {
      // A copy of the exam file without its code keeps the code the room
      // was given, unless its removal is asked for.
      outcome = hashed       ? PublishOutcome::kCodeSetAnew
                : clear_code ? PublishOutcome::kCodeCleared
                             : PublishOutcome::kCodeKept;
      // When clearing, salt and hashed are both nullopt, so one statement both sets and removes a
      // code. A code in the file wins over clear_access_code.
      if (outcome != PublishOutcome::kCodeKept) {
        exec(query("set_access_code"), {exam.at("exam_id").get<std::string>(), salt, hashed});
      }
    }
    exec(named_query(sql::postgres_store_queries, "commit"));
    return outcome;
  } catch (const StoreError&) {
    // Closing the connection ends the open transaction, so neither the exam nor a changed code is
    // kept half done.
    PQfinish(conn_);
    conn_ = nullptr;
    throw;
  }
}

void PostgresStore::each_published(const std::function<void(const TextRow&)>& each_row) {
  each_aggregate(std::string(query("each_published")), {}, each_row);
}

void PostgresStore::each_room_sitting(const std::function<void(const TextRow&)>& each_row) {
  each_aggregate(std::string(query("each_room_sitting")), {}, each_row);
}

void PostgresStore::each_room_lockout(const std::function<void(const TextRow&)>& each_row) {
  each_aggregate(std::string(query("each_room_lockout")), {}, each_row);
}

void PostgresStore::each_issued_ticket(const std::string& exam_name, const std::string& roster_json,
                                       bool reissue,
                                       const std::function<void(const TextRow&)>& each_row) {
  each_aggregate(std::string(query("issue_tickets")),
                 {exam_name, roster_json, reissue ? "true" : "false"}, each_row);
}

void PostgresStore::each_ticket_state(const std::string& exam_name,
                                      const std::function<void(const TextRow&)>& each_row) {
  each_aggregate(std::string(query("each_ticket_state")), {exam_name}, each_row);
}

std::string PostgresStore::call_server_function(const std::string& name, const Params& arguments) {
  for (const ServerCall& function : kServerCalls) {
    if (name != function.name) continue;
    std::string reply = exec(function.call, arguments).text(0, 0);
    // A refusal the server keeps a count of comes as an answer, told as
    // its refusals are.
    const json read = json::parse(reply, nullptr, false);
    // The parse above does not throw: a reply that is not JSON becomes a discarded value, fails
    // is_object and is returned as it stands.
    if (read.is_object() && read.contains("refused") && read["refused"].is_string()) {
      throw StoreError(StoreFailure::kRejected, read["refused"].get<std::string>());
    }
    return reply;
  }
  throw StoreError(StoreFailure::kUnusable, "no such function of the exam server: " + name);
}
