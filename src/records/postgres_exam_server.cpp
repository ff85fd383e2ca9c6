#include <nlohmann/json.hpp>

#include "attempt/uuid.h"
#include "records/postgres_store.h"
#include "records/sha256.h"

// Exams published on the server, and the desks' calls to sit them.
namespace {

using nlohmann::json;

// The desks' functions, each called with all its arguments bound.
struct DeskFunction {
  const char* name;
  const char* call;
};
constexpr DeskFunction kDeskCalls[] = {
    {"exam", "SELECT quiz_exam($1)::text"},
    {"begin", "SELECT quiz_begin_sitting($1, $2, $3, $4)::text"},
    {"choice", "SELECT quiz_record_choice($1::uuid, $2::integer, $3::integer, $4::bigint)::text"},
    {"sitting", "SELECT quiz_sitting($1::uuid)::text"},
    {"submit", "SELECT quiz_submit($1::uuid, $2::boolean)::text"},
    {"heartbeat", "SELECT quiz_heartbeat($1::uuid)::text"},
    // The invigilator's.
    {"grant", "SELECT quiz_grant_time($1, $2, $3::integer, $4)::text"},
    {"release", "SELECT quiz_release($1::uuid, $2)::text"},
    {"end", "SELECT quiz_end_sitting($1::uuid, $2)::text"},
};

constexpr const char* kColumns[] = {
    "exam_id",      "title",       "organisation", "intro",     "certificate_title",
    "show_answers", "attempts",    "time_limit",   "pass_mark", "shuffle",
    "draw",         "bank_sha256", "bank_file",    "questions"};

}  // namespace

bool PostgresStore::publish(const std::string& exam_json) {
  json exam = json::parse(exam_json);
  std::optional<std::string> salt, hashed;
  if (exam.contains("access_code") && exam["access_code"].is_string()) {
    salt = random_uuid();
    hashed = sha256_hex(*salt + exam["access_code"].get<std::string>());
  }
  exam.erase("access_code");
  std::string columns, values;
  for (const char* column : kColumns) {
    columns += std::string(columns.empty() ? "" : ", ") + column;
    values += std::string(values.empty() ? "" : ", ") + "e." + column;
  }
  exec("BEGIN");
  try {
    const Result inserted =
        exec("INSERT INTO published_exams (" + columns +
                 ", access_code_salt, access_code_sha256) SELECT " + values +
                 ", $2, $3 FROM jsonb_populate_record(NULL::published_exams, $1::jsonb) AS e"
                 " ON CONFLICT (exam_id) DO NOTHING",
             {exam.dump(), salt, hashed});
    const bool is_new = inserted.affected() == "1";
    if (!is_new) {
      exec(
          "UPDATE published_exams SET access_code_salt = $2, access_code_sha256 = $3"
          " WHERE exam_id = $1",
          {exam.at("exam_id").get<std::string>(), salt, hashed});
    }
    exec("COMMIT");
    return is_new;
  } catch (const StoreError&) {
    PQfinish(conn_);
    conn_ = nullptr;
    throw;
  }
}

void PostgresStore::each_published(const std::function<void(const TextRow&)>& each_row) {
  each_aggregate(
      "SELECT title, exam_id,"
      " least(coalesce(draw, jsonb_array_length(questions)), jsonb_array_length(questions))::text,"
      " to_char(published_at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')"
      " FROM published_exams ORDER BY published_at DESC, exam_id",
      {}, each_row);
}

void PostgresStore::each_room_sitting(const std::function<void(const TextRow&)>& each_row) {
  const std::string utc = " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')";
  each_aggregate(
      "SELECT attempt_id::text, candidate, coalesce(desk, ''), exam, to_char(started_at" + utc +
          ", answered::text, questions::text, coalesce(seconds_left::text, ''),"
          " to_char(last_heard" +
          utc +
          ", state, coalesce(score::text, ''),"
          " coalesce(percent, ''), coalesce(passed::text, '') FROM quiz_room()",
      {}, each_row);
}

std::string PostgresStore::call_server_function(const std::string& name, const Params& arguments) {
  for (const DeskFunction& function : kDeskCalls) {
    if (name == function.name) return exec(function.call, arguments).text(0, 0);
  }
  throw StoreError(StoreFailure::kUnusable, "no such function of the exam server: " + name);
}
