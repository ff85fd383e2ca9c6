/*
 * Creates, upgrades and checks the quiz tables on a PostgreSQL server, and writes and reads
 * attempts in them. Values travel as text in both directions: numbers and booleans are turned into
 * strings for the parameters and parsed back from the result's columns by position, so each reader
 * depends on the column order of its statement. create_schema and save each wrap their work in a
 * transaction. The listing methods stream through the private each_row, whose callback sees one
 * row at a time, while answers collects its rows in a vector.
 */
#include "records/postgres_store.h"

#include "attempt/attempt_check.h"
#include "attempt/attempt_json.h"
#include "attempt/time_text.h"
#include "records/named_query.h"
#include "records_sql.h"

// The tables (their SQL in sql/postgres/), their upgrades, and attempts
// saved and read.
namespace {

// Being consteval, the lookup costs nothing at run time and the name must be a constant known to
// the compiler.
consteval std::string_view query(std::string_view name) {
  return named_query(sql::postgres_store_queries, name);
}

}  // namespace

void PostgresStore::create_schema() {
  exec(query("begin"));
  // Taken inside the transaction and before store_exists, so that what is found below is decided
  // under it.
  exec(query("lock_init_store"));
  const Result exists = exec(query("store_exists"));
  // A fresh store's tables are those of schema 3; the steps bring any store
  // from there, or from where it stands, to the latest.
  int version = 3;
  if (exists.text(0, 0) != "t") {
    run_script(sql::postgres_tables);
  } else {
    version = std::stoi(exec(query("schema_version")).text(0, 0));
  }
  // Each pair is the version a script leads to and the script. The order must stay ascending, as
  // each step builds on the one before. A store at version 5 skips the steps to 2 through 5 and
  // runs those to 6 through 10; a fresh one, counted as 3, starts with the step to 4.
  const std::pair<int, std::string_view> steps[] = {
      {2, sql::postgres_upgrade_from_1},       {3, sql::postgres_upgrade_from_2},
      {4, sql::postgres_schema_4_checks},      {5, sql::postgres_schema_5_exams},
      {6, sql::postgres_schema_6_exam_server}, {7, sql::postgres_schema_7_room},
      {8, sql::postgres_schema_8_handles},     {9, sql::postgres_schema_9_guesses},
      {10, sql::postgres_schema_10_tickets}};
  for (const auto& [to, script] : steps) {
    if (version < to) run_script(script);
  }
  // The new version is written in the same transaction as the steps, so a script that fails leaves
  // neither changed tables nor a wrong number behind.
  if (version < kServerSchemaVersion) {
    exec(query("mark_schema"), {std::to_string(kServerSchemaVersion)});
  }
  // Every time, so that a mended function reaches a store of the latest
  // schema; a newer store's are its own.
  if (version <= kServerSchemaVersion) {
    run_script(sql::postgres_store_functions);
    run_script(sql::postgres_exam_server_functions);
    run_script(sql::postgres_desk_roles);
  }
  exec(query("commit"));
  // A store newer than this program has passed through without a script being run, and is refused
  // here with check_schema's message.
  check_schema();
}

void PostgresStore::check_schema() {
  const Result exists = exec(query("store_exists"));
  if (exists.text(0, 0) != "t") {
    throw StoreError(StoreFailure::kUnusable,
                     "PostgreSQL: the database holds no quiz tables; an administrator creates "
                     "them once with quiz --init-store");
  }
  const Result version = exec(query("schema_version"));
  // Anything but a single row with a value counts as 0. That is neither newer nor within the range
  // of older versions, so it falls through to the last refusal.
  const int found =
      version.rows() == 1 && !version.is_null(0, 0) ? std::stoi(version.text(0, 0)) : 0;
  if (found > kServerSchemaVersion) {
    throw StoreError(StoreFailure::kUnusable,
                     "PostgreSQL: the store is of schema version " + std::to_string(found) +
                         ", newer than this program's " + std::to_string(kServerSchemaVersion) +
                         "; it is left untouched");
  }
  if (found >= 1 && found < kServerSchemaVersion) {
    throw StoreError(StoreFailure::kUnusable,
                     "PostgreSQL: the quiz tables are of schema version " + std::to_string(found) +
                         ", older than this program's " + std::to_string(kServerSchemaVersion) +
                         "; an administrator upgrades them once with quiz --init-store");
  }
  if (found != kServerSchemaVersion) {
    throw StoreError(StoreFailure::kUnusable,
                     "PostgreSQL: the quiz tables are of no known version");
  }
}

// ON CONFLICT names no column: with one, PostgreSQL would ask the desks'
// role for SELECT on the attempts, and the id is the table's only key.
void PostgresStore::save(const Attempt& a) {
  // A faulty attempt is refused before anything is sent, so this path leaves the connection open
  // and usable, unlike a failure inside the transaction.
  if (const auto fault = attempt_fault(a)) {
    throw StoreError(StoreFailure::kRejected, "the attempt's " + *fault);
  }
  // One deadline for the whole transaction, not one per statement: a server
  // that answers each of the 32 statements slowly still costs seconds.
  deadline_ = Clock::now() + kStatementDeadline;
  // Resets deadline_ on every way out, exceptions included. Left set, it would outlast this save
  // and cut short statements that have nothing to do with it.
  struct Clear {
    std::optional<Clock::time_point>& deadline;
    ~Clear() { deadline.reset(); }
  } clear{deadline_};
  try {
    exec(query("begin"));
    const auto allowed = attempts_to_count(a);
    const Result inserted =
        exec(query("insert_attempt"),
             {a.id, a.candidate, iso_utc_micros(a.started_at), iso_utc_micros(a.finished_at),
              a.ended_by, a.bank_sha256, std::to_string(a.score), std::to_string(a.questions),
              a.percent, a.seed, a.pass_mark,
              a.passed ? std::optional<std::string>(*a.passed ? "true" : "false") : std::nullopt,
              a.exam, a.exam_id, a.bank_file,
              allowed ? std::optional<std::string>(std::to_string(*allowed)) : std::nullopt});
    // With an id the store already holds, ON CONFLICT inserts nothing and the count is "0". The
    // answers were committed with the first save, so they are skipped, and sending the same
    // attempt again changes nothing.
    if (inserted.affected() == "1") {
      for (const auto& answer : a.answers) {
        exec(query("insert_answer"),
             {a.id, std::to_string(answer.position), answer.prompt, answer.chosen, answer.correct,
              answer.is_correct ? "true" : "false", std::to_string(answer.shown_position),
              options_json(answer.options_shown)});
      }
    }
    exec(query("commit"));
  } catch (const StoreError&) {
    // No ROLLBACK here: on a connection that no longer answers it would wait
    // without end. Closing the connection ends the transaction on the server.
    PQfinish(conn_);
    conn_ = nullptr;
    throw;
  }
}

void PostgresStore::each_attempt(const std::function<void(const AttemptSummary&)>& each_row) {
  // The parameter each_row hides the method of the same name, hence this->. The callback's result
  // holds the current row alone, so the row index is always 0.
  this->each_row(query("each_attempt"), [&](const Result& rows) {
    each_row({rows.text(0, 0), rows.text(0, 1), rows.text(0, 2), rows.text(0, 3), rows.text(0, 4),
              std::stoi(rows.text(0, 5)), std::stoi(rows.text(0, 6)), rows.text(0, 7),
              rows.text(0, 8), rows.text(0, 9),
              rows.text(0, 10) == "" ? "" : (rows.text(0, 10) == "true" ? "true" : "false"),
              rows.text(0, 11), rows.text(0, 12), rows.text(0, 13) == "true" ? "true" : "false"});
  });
}

void PostgresStore::each_answer(const std::function<void(const AnswerRow&)>& each_row) {
  this->each_row(query("each_answer"), [&](const Result& rows) {
    AnswerRow r;
    r.attempt_id = rows.text(0, 0);
    r.candidate = rows.text(0, 1);
    r.bank_sha256 = rows.text(0, 2);
    r.position = std::stoi(rows.text(0, 3));
    r.shown_position = std::stoi(rows.text(0, 4));
    r.prompt = rows.text(0, 5);
    // libpq gives an empty string for NULL as well, so is_null is asked first; chosen then stays
    // unset for a NULL instead of becoming an empty answer.
    if (!rows.is_null(0, 6)) r.chosen = rows.text(0, 6);
    r.correct = rows.text(0, 7);
    // PostgreSQL writes a boolean column as "t" or "f", not as "true" or "false".
    r.is_correct = rows.text(0, 8) == "t";
    r.exam = rows.text(0, 9);
    r.exam_id = rows.text(0, 10);
    each_row(r);
  });
}

long long PostgresStore::finished_attempts(const std::string& candidate, const std::string& exam) {
  return std::stoll(exec(query("finished_attempts"), {candidate, exam}).text(0, 0));
}

std::vector<AnswerRecord> PostgresStore::answers(const std::string& attempt_id) {
  // An id without answers gives no rows, and so an empty vector rather than an error.
  const Result rows = exec(query("attempt_answers"), {attempt_id});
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
        // The column count is read from the result itself, so any statement fits. A NULL becomes
        // an empty optional, which keeps it distinct from an empty text.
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
