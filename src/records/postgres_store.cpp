#include "records/postgres_store.h"

#include <poll.h>

#include <cerrno>
#include <memory>

#include "questions/bank_source.h"
#include "records/attempt_json.h"
#include "records/time_text.h"
#include "text/control_characters.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStatementDeadline = std::chrono::seconds(10);
// The first row of a query over millions of rows comes once the server has
// sorted or aggregated them all: long, but never for ever.
constexpr auto kFirstRowDeadline = std::chrono::hours(1);

// Later keywords win in libpq. The target (dbname, expanded) may override
// the defaults before it, never client_encoding after it: every text we send
// is UTF-8, and a target asking for LATIN1 would have the server store it as
// mojibake.
// The keepalives tell a lost network (within about half a minute) from a
// server working long before its first row.
const char* const kKeywords[] = {"connect_timeout",  "keepalives_idle", "keepalives_interval",
                                 "keepalives_count", "options",         "application_name",
                                 "dbname",           "client_encoding", nullptr};

// libpq's messages end in a line break and may hold several lines.
std::string one_line(const char* message) {
  return std::string(trim_blanks(::one_line(message)));
}

constexpr const char* kSchema[] = {
    R"(CREATE TABLE quiz_schema (version integer NOT NULL))",
    R"(CREATE TABLE attempts (
         attempt_id  uuid PRIMARY KEY,
         candidate   text NOT NULL,
         started_at  timestamptz NOT NULL,
         finished_at timestamptz NOT NULL,
         ended_by    text NOT NULL CONSTRAINT attempts_ended_by_check
                     CHECK (ended_by IN ('confirm', 'time', 'abandoned')),
         bank_sha256 text NOT NULL,
         score       integer NOT NULL,
         questions   integer NOT NULL,
         percent     text NOT NULL,
         recorded_at timestamptz NOT NULL DEFAULT clock_timestamp(),
         seed        text,
         pass_mark   text,
         passed      boolean))",
    R"(CREATE TABLE answers (
         attempt_id     uuid NOT NULL REFERENCES attempts (attempt_id),
         position       integer NOT NULL,
         prompt         text NOT NULL,
         chosen         text,
         correct_answer text NOT NULL,
         is_correct     boolean NOT NULL,
         shown_position integer,
         options_shown  text,
         PRIMARY KEY (attempt_id, position)))",
    R"(CREATE INDEX attempts_by_finish ON attempts (finished_at))",
};

// From schema 1 (release 1.0): an administrator's step (--init-store), as a
// desk's role may only insert. Answers kept then were shown in bank order.
constexpr const char* kUpgradeFrom1[] = {
    R"(ALTER TABLE attempts ADD COLUMN seed text, ADD COLUMN pass_mark text,
         ADD COLUMN passed boolean)",
    R"(ALTER TABLE answers ADD COLUMN shown_position integer, ADD COLUMN options_shown text)",
    R"(UPDATE answers SET shown_position = position)",
};

// From schema 2: an attempt may end abandoned. The constraint has the name
// PostgreSQL gave it then.
constexpr const char* kUpgradeFrom2[] = {
    R"(ALTER TABLE attempts DROP CONSTRAINT attempts_ended_by_check,
         ADD CONSTRAINT attempts_ended_by_check
         CHECK (ended_by IN ('confirm', 'time', 'abandoned')))",
};

constexpr const char* kTimeText = R"('YYYY-MM-DD"T"HH24:MI:SS"Z"')";

}  // namespace

void check_postgres_target(const std::string& target) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(target.c_str(), &error);
  if (options == nullptr) {
    PQfreemem(error);
    // libpq's message quotes pieces of the target, a password among them
    // ("invalid percent-encoded token"), so none of it is shown.
    std::string message =
        "malformed PostgreSQL target: it is neither a postgresql:// URI nor a connection "
        "string of keyword=value pairs";
    if (!target.starts_with("postgres")) {
      message +=
          "; to keep attempts in a SQLite file whose name holds '=', name it with its "
          "folder (./exam=2024.sqlite)";
    }
    throw StoreError(StoreFailure::kUnusable, message);
  }
  bool has_password = false;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (std::string_view(o->keyword) == "password" && o->val != nullptr && *o->val != '\0') {
      has_password = true;
    }
  }
  PQconninfoFree(options);
  if (has_password) {
    throw StoreError(
        StoreFailure::kUnusable,
        "the PostgreSQL target holds a password, which other local users could read on "
        "a command line or in a configuration file; keep it in ~/.pgpass, in a file named by "
        "PGPASSFILE, or in a service file");
  }
}

struct PostgresStore::Result {
  std::unique_ptr<PGresult, void (*)(PGresult*)> result{nullptr, PQclear};
  int rows() const { return PQntuples(result.get()); }
  std::string text(int row, int column) const { return PQgetvalue(result.get(), row, column); }
  bool is_null(int row, int column) const { return PQgetisnull(result.get(), row, column) == 1; }
  std::string affected() const { return PQcmdTuples(result.get()); }
};

PostgresStore::PostgresStore(const std::string& target) {
  check_postgres_target(target);
  // idle_in_transaction_session_timeout: should the network go silent in the
  // middle of a save, the server ends that session's transaction within
  // seconds instead of holding its locks (the attempt's id among them) until
  // TCP gives up, hours later, and the spooled attempt can be sent again.
  const char* values[] = {"5",
                          "10",
                          "5",
                          "3",
                          "-c statement_timeout=5000 -c idle_in_transaction_session_timeout=10000",
                          "quiz",
                          target.c_str(),
                          "UTF8",
                          nullptr};
  conn_ = PQconnectdbParams(kKeywords, values, 1);
  if (conn_ == nullptr) throw StoreError(StoreFailure::kUnavailable, "out of memory");
  if (PQstatus(conn_) == CONNECTION_OK) return;

  const std::string message = one_line(PQerrorMessage(conn_));
  PQfinish(conn_);
  conn_ = nullptr;
  // A server that answers but will not take us (a refused login, no such
  // database) never will; one that does not answer may later.
  const bool answers = PQpingParams(kKeywords, values, 1) != PQPING_NO_RESPONSE;
  throw StoreError(answers ? StoreFailure::kUnusable : StoreFailure::kUnavailable,
                   "PostgreSQL: " + message);
}

PostgresStore::~PostgresStore() {
  PQfinish(conn_);
}

void PostgresStore::send(const std::string& sql, const Params& params) {
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  if (PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                        nullptr, nullptr, 0) != 1) {
    throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: " + one_line(PQerrorMessage(conn_)));
  }
}

// The next result of the statement sent, waiting no longer than the
// deadline whatever the network does; nullptr once there are no more.
PGresult* PostgresStore::next_result(Clock::time_point deadline) {
  while (PQisBusy(conn_) == 1) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: no answer from the server");
    }
    pollfd fd{PQsocket(conn_), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
      throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: the connection failed");
    }
    if (PQconsumeInput(conn_) != 1) {
      throw StoreError(StoreFailure::kUnavailable,
                       "PostgreSQL: " + one_line(PQerrorMessage(conn_)));
    }
  }
  return PQgetResult(conn_);
}

void PostgresStore::check(const Result& result) {
  if (!result.result) {
    throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: " + one_line(PQerrorMessage(conn_)));
  }
  const ExecStatusType status = PQresultStatus(result.result.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
    return;
  }
  const char* state = PQresultErrorField(result.result.get(), PG_DIAG_SQLSTATE);
  const std::string code = state != nullptr ? state : "";
  // Connection trouble (class 08), a cancelled or timed-out statement
  // (57014), a server shutting down (57P0x), or no room (53): may pass.
  const bool may_pass = code.starts_with("08") || code.starts_with("57") ||
                        code.starts_with("53") || PQstatus(conn_) != CONNECTION_OK;
  // A bad value (22) or a broken constraint (23): this row, not the store.
  const bool rejected = code.starts_with("22") || code.starts_with("23");
  throw StoreError(may_pass   ? StoreFailure::kUnavailable
                   : rejected ? StoreFailure::kRejected
                              : StoreFailure::kUnusable,
                   "PostgreSQL: " + one_line(PQresultErrorMessage(result.result.get())));
}

PostgresStore::Result PostgresStore::exec(const std::string& sql, const Params& params) {
  send(sql, params);
  const auto deadline = deadline_.value_or(Clock::now() + kStatementDeadline);
  Result last;
  while (PGresult* next = next_result(deadline)) last.result.reset(next);
  check(last);
  return last;
}

// Rows as the server sends them, one at a time (libpq's single-row mode):
// the client holds one row whatever the query returns. After the first, the
// deadline is for each row, so a long export goes on as long as the server
// keeps sending.
void PostgresStore::each_row(const std::string& sql, const std::function<void(const Result&)>& each,
                             const Params& params) {
  exec("SET statement_timeout = 0");  // an export may take minutes, never silence
  send(sql, params);
  if (PQsetSingleRowMode(conn_) != 1) {
    throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: cannot read rows one at a time");
  }
  std::optional<StoreError> failed;
  for (auto wait = Clock::duration(kFirstRowDeadline);;) {
    PGresult* next = next_result(Clock::now() + wait);
    if (next == nullptr) break;
    wait = kStatementDeadline;
    Result row;
    row.result.reset(next);
    if (failed) continue;  // the rest is read, so the connection stays usable
    try {
      check(row);
      if (PQresultStatus(next) == PGRES_SINGLE_TUPLE) each(row);
    } catch (const StoreError& e) {
      failed = e;
    }
  }
  if (failed) throw *failed;
}

void PostgresStore::create_schema() {
  exec("BEGIN");
  // Two administrators at once create the tables once.
  exec("SELECT pg_advisory_xact_lock(hashtext('quiz --init-store'))");
  const Result exists = exec("SELECT to_regclass('quiz_schema') IS NOT NULL");
  if (exists.text(0, 0) != "t") {
    for (const char* statement : kSchema) exec(statement);
    exec("INSERT INTO quiz_schema (version) VALUES ($1)", {std::to_string(kSchemaVersion)});
  } else {
    const std::string version = exec("SELECT max(version) FROM quiz_schema").text(0, 0);
    if (version == "1") {
      for (const char* statement : kUpgradeFrom1) exec(statement);
    }
    if (version == "1" || version == "2") {
      for (const char* statement : kUpgradeFrom2) exec(statement);
      exec("INSERT INTO quiz_schema (version) VALUES ($1)", {std::to_string(kSchemaVersion)});
    }
  }
  exec("COMMIT");
  check_schema();
}

void PostgresStore::check_schema() {
  const Result exists = exec("SELECT to_regclass('quiz_schema') IS NOT NULL");
  if (exists.text(0, 0) != "t") {
    throw StoreError(StoreFailure::kUnusable,
                     "PostgreSQL: the database holds no quiz tables; an administrator creates "
                     "them once with quiz --init-store");
  }
  const Result version = exec("SELECT max(version) FROM quiz_schema");
  const int found =
      version.rows() == 1 && !version.is_null(0, 0) ? std::stoi(version.text(0, 0)) : 0;
  if (found > kSchemaVersion) {
    throw StoreError(StoreFailure::kUnusable,
                     "PostgreSQL: the store is of schema version " + std::to_string(found) +
                         ", newer than this program's " + std::to_string(kSchemaVersion) +
                         "; it is left untouched");
  }
  if (found == 1 || found == 2) {
    throw StoreError(StoreFailure::kUnusable,
                     "PostgreSQL: the quiz tables are of schema version " + std::to_string(found) +
                         ", older than this program's " + std::to_string(kSchemaVersion) +
                         "; an administrator upgrades them once with quiz --init-store");
  }
  if (found != kSchemaVersion) {
    throw StoreError(StoreFailure::kUnusable,
                     "PostgreSQL: the quiz tables are of no known version");
  }
}

// ON CONFLICT names no column: with one, PostgreSQL would ask the desks'
// role for SELECT on the attempts, and the id is the table's only key.
void PostgresStore::save(const Attempt& a) {
  // One deadline for the whole transaction, not one per statement: a server
  // that answers each of the 32 statements slowly still costs seconds.
  deadline_ = Clock::now() + kStatementDeadline;
  struct Clear {
    std::optional<Clock::time_point>& deadline;
    ~Clear() { deadline.reset(); }
  } clear{deadline_};
  try {
    exec("BEGIN");
    const Result inserted = exec(
        "INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by,"
        " bank_sha256, score, questions, percent, seed, pass_mark, passed)"
        " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT DO NOTHING",
        {a.id, a.candidate, iso_utc_micros(a.started_at), iso_utc_micros(a.finished_at), a.ended_by,
         a.bank_sha256, std::to_string(a.score), std::to_string(a.questions), a.percent, a.seed,
         a.pass_mark,
         a.passed ? std::optional<std::string>(*a.passed ? "true" : "false") : std::nullopt});
    if (inserted.affected() == "1") {
      for (const auto& answer : a.answers) {
        exec(
            "INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer,"
            " is_correct, shown_position, options_shown) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
            {a.id, std::to_string(answer.position), answer.prompt, answer.chosen, answer.correct,
             answer.is_correct ? "true" : "false", std::to_string(answer.shown_position),
             options_json(answer.options_shown)});
      }
    }
    exec("COMMIT");
  } catch (const StoreError&) {
    // No ROLLBACK here: on a connection that no longer answers it would wait
    // without end. Closing the connection ends the transaction on the server.
    PQfinish(conn_);
    conn_ = nullptr;
    throw;
  }
}

void PostgresStore::each_attempt(const std::function<void(const AttemptSummary&)>& each_row) {
  const std::string started =
      std::string("to_char(started_at AT TIME ZONE 'UTC', ") + kTimeText + ")";
  const std::string finished =
      std::string("to_char(finished_at AT TIME ZONE 'UTC', ") + kTimeText + ")";
  this->each_row(
      "SELECT attempt_id::text, candidate, " + started + ", " + finished +
          ", ended_by, score, questions, percent, bank_sha256, coalesce(pass_mark, ''),"
          " coalesce(passed::text, '') FROM attempts"
          " ORDER BY finished_at, recorded_at, attempt_id",
      [&](const Result& rows) {
        each_row({rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), rows.text(0, 3),
                  rows.text(0, 4), std::stoi(rows.text(0, 5)), std::stoi(rows.text(0, 6)),
                  rows.text(0, 7), rows.text(0, 8), rows.text(0, 9),
                  rows.text(0, 10) == "" ? "" : (rows.text(0, 10) == "true" ? "true" : "false")});
      });
}

void PostgresStore::each_answer(const std::function<void(const AnswerRow&)>& each_row) {
  this->each_row(
      "SELECT a.attempt_id::text, a.candidate, a.bank_sha256, r.position,"
      " coalesce(r.shown_position, r.position), r.prompt, r.chosen, r.correct_answer,"
      " r.is_correct FROM attempts a JOIN answers r USING (attempt_id)"
      " ORDER BY a.finished_at, a.recorded_at, a.attempt_id, r.position",
      [&](const Result& rows) {
        AnswerRow r;
        r.attempt_id = rows.text(0, 0);
        r.candidate = rows.text(0, 1);
        r.bank_sha256 = rows.text(0, 2);
        r.position = std::stoi(rows.text(0, 3));
        r.shown_position = std::stoi(rows.text(0, 4));
        r.prompt = rows.text(0, 5);
        if (!rows.is_null(0, 6)) r.chosen = rows.text(0, 6);
        r.correct = rows.text(0, 7);
        r.is_correct = rows.text(0, 8) == "t";
        each_row(r);
      });
}

std::vector<AnswerRecord> PostgresStore::answers(const std::string& attempt_id) {
  const Result rows = exec(
      "SELECT position, prompt, chosen, correct_answer, is_correct, shown_position, options_shown"
      " FROM answers WHERE attempt_id = $1 ORDER BY shown_position",
      {attempt_id});
  std::vector<AnswerRecord> result;
  for (int r = 0; r < rows.rows(); ++r) {
    AnswerRecord record;
    record.position = std::stoi(rows.text(r, 0));
    record.prompt = rows.text(r, 1);
    if (!rows.is_null(r, 2)) record.chosen = rows.text(r, 2);
    record.correct = rows.text(r, 3);
    record.is_correct = rows.text(r, 4) == "t";
    record.shown_position = std::stoi(rows.text(r, 5));
    record.options_shown = options_from_json(rows.text(r, 6));
    result.push_back(std::move(record));
  }
  return result;
}

void PostgresStore::each_aggregate(const std::string& sql,
                                   const std::vector<std::optional<std::string>>& parameters,
                                   const std::function<void(const TextRow&)>& each_row) {
  this->each_row(
      sql,
      [&](const Result& row) {
        TextRow texts;
        for (int column = 0; column < PQnfields(row.result.get()); ++column) {
          if (row.is_null(0, column)) {
            texts.emplace_back();
          } else {
            texts.emplace_back(row.text(0, column));
          }
        }
        each_row(texts);
      },
      parameters);
}
