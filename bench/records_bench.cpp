// Keeping one attempt (30 answers), ours against the floor: the same rows
// inserted bare through the same C library, in one transaction, with the
// same durability (SQLite synchronous=FULL). The exam server's choice and
// submit beside a bare INSERT (the submit's floor is the attempt saved
// bare, Floor_SaveAttempt_Postgres). PostgreSQL cases run when a
// server is at hand (PGPORT set, as `make bench` does).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "attempt/time_text.h"
#include "attempt/uuid.h"
#include "records/postgres_store.h"
#include "records/spool.h"
#include "records/sqlite_store.h"
#include "sample_attempt.h"

namespace {

// Times one durable operation per case, each case of the program's own code beside a bare version
// of similar work done straight through the C library or by the server. A case prepares its file,
// tables, exam or sitting before its loop, or inside it with the clock stopped, so that the loop
// measures the operation itself. The SQLite cases each work on a file of their own in the
// temporary folder and remove it at the end. The PostgreSQL cases first ask have_postgres, then
// share the one database, where random ids keep their exams and attempts apart.
std::string fresh_sqlite_path(const char* name) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("quiz-bench-" + std::to_string(getpid()) + "-" + name + ".sqlite");
  // A file left by an earlier process with the same number would bring its old rows along.
  // Removing a file that is not there is no error.
  std::filesystem::remove(path);
  return path.string();
}

// Measures save alone: the store is opened and its tables made before the loop, and each attempt
// is built while the clock is stopped.
void Ours_SaveAttempt_Sqlite(benchmark::State& state) {
  const std::string path = fresh_sqlite_path("ours");
  SqliteStore store(path, StoreAccess::kWrite);
  store.create_schema();
  for (auto _ : state) {
    state.PauseTiming();
    const Attempt attempt = sample_attempt("bench", 30, 20);
    state.ResumeTiming();
    store.save(attempt);
  }
  std::filesystem::remove(path);
}

// The tables come from the store's own create_schema, so both cases write to the same columns and
// indexes. After that only the C library is used, with two statements prepared once and run again
// in each pass.
void Floor_SaveAttempt_Sqlite(benchmark::State& state) {
  const std::string path = fresh_sqlite_path("floor");
  {
    // The temporary store is destroyed at the end of this statement, so its connection is closed
    // before the bare one opens.
    SqliteStore(path, StoreAccess::kWrite).create_schema();  // the same tables
  }
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error, not a new empty database.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // This setting belongs to a connection and is not kept in the file, so the bare connection has
  // to ask for it itself.
  sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  sqlite3_stmt* attempt_insert = nullptr;
  sqlite3_stmt* answer_insert = nullptr;
  // The columns named: the tables have more, which these rows leave empty.
  sqlite3_prepare_v2(db,
                     "INSERT OR IGNORE INTO attempts (attempt_id, candidate, started_at,"
                     " finished_at, ended_by, bank_sha256, score, questions, percent)"
                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &attempt_insert, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer,"
                     " is_correct) VALUES (?, ?, ?, ?, ?, ?)",
                     -1, &answer_insert, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    const Attempt a = sample_attempt("bench", 30, 20);
    // The times are made into text off the clock. They need names because the statement keeps
    // pointers to them until it has run.
    const std::string started = iso_utc_micros(a.started_at);
    const std::string finished = iso_utc_micros(a.finished_at);
    state.ResumeTiming();
    // One transaction around the attempt and its 30 answers means one commit to make durable
    // instead of 31. IMMEDIATE takes the write lock here, not at the first INSERT.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // SQLITE_STATIC makes SQLite keep the pointer and copy nothing, so each bound text must stay
    // alive and unchanged through the step. All of them belong to this pass, and the next pass
    // binds every parameter again before it steps.
    sqlite3_bind_text(attempt_insert, 1, a.id.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(attempt_insert, 2, a.candidate.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(attempt_insert, 3, started.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(attempt_insert, 4, finished.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(attempt_insert, 5, a.ended_by.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(attempt_insert, 6, a.bank_sha256.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(attempt_insert, 7, a.score);
    sqlite3_bind_int(attempt_insert, 8, a.questions);
    sqlite3_bind_text(attempt_insert, 9, a.percent.c_str(), -1, SQLITE_STATIC);
    sqlite3_step(attempt_insert);
    // A statement that has been stepped must be reset before its parameters can be bound again.
    sqlite3_reset(attempt_insert);
    for (const auto& r : a.answers) {
      sqlite3_bind_text(answer_insert, 1, a.id.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(answer_insert, 2, r.position);
      sqlite3_bind_text(answer_insert, 3, r.prompt.c_str(), -1, SQLITE_STATIC);
      if (r.chosen) {
        sqlite3_bind_text(answer_insert, 4, r.chosen->c_str(), -1, SQLITE_STATIC);
      } else {
        // A reset keeps the old bindings. Without this line a question left unanswered would be
        // stored with the previous answer's chosen text.
        sqlite3_bind_null(answer_insert, 4);
      }
      sqlite3_bind_text(answer_insert, 5, r.correct.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_int(answer_insert, 6, r.is_correct ? 1 : 0);
      sqlite3_step(answer_insert);
      sqlite3_reset(answer_insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  // Statements go before their connection: sqlite3_close refuses to close one that still has
  // statements open.
  sqlite3_finalize(attempt_insert);
  sqlite3_finalize(answer_insert);
  sqlite3_close(db);
  std::filesystem::remove(path);
}

// What the journal holds of a sitting thirty questions long, twenty answered.
std::string sample_progress() {
  std::string answers;
  // Gives [0,1],[1,1] and so on to [19,1]: the comma comes before every pair but the first.
  // Positions 0 to 19 are thus answered, and on_show below is 20, the next one.
  for (int i = 0; i < 20; ++i) answers += (i > 0 ? "," : "") + ("[" + std::to_string(i) + ",1]");
  return R"({"answers":[)" + answers +
         R"(],"on_show":20,"time_used_ms":754321,"written_at":"2026-12-15T10:30:00.250000Z"})";
}

// The journal's write at each Confirm, durable before the next screen.
void Ours_WriteProgress(benchmark::State& state) {
  const std::string path = fresh_sqlite_path("journal-ours");
  Spool spool(path);
  // The sitting must be begun before the loop, under the same id that write_progress is given, so
  // that there is a row to hold the progress.
  spool.begin_sitting("key", "id", "{}", "{}");
  const std::string progress = sample_progress();
  for (auto _ : state) spool.write_progress("id", progress);
  std::filesystem::remove(path);
}

// The same row updated bare: one connection kept open, the statement
// prepared once, the same durability.
void Floor_WriteProgress(benchmark::State& state) {
  const std::string path = fresh_sqlite_path("journal-floor");
  // Besides the file and table this leaves the one row, with attempt_id "id", that the UPDATE
  // below has to find.
  Spool(path).begin_sitting("key", "id", "{}", "{}");  // the same file and table
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  sqlite3_stmt* update = nullptr;
  // No BEGIN surrounds this statement, so every step is a transaction of its own and pays for its
  // own commit.
  sqlite3_prepare_v2(db, "UPDATE sittings SET progress = ?, written_at = ? WHERE attempt_id = ?",
                     -1, &update, nullptr);
  const std::string progress = sample_progress();
  long long written = 0;
  for (auto _ : state) {
    // A time of its own each time, as ours writes: SQLite skips a write
    // that changes nothing, and with it the fsync.
    const std::string written_at = std::to_string(++written);
    sqlite3_bind_text(update, 1, progress.c_str(), -1, SQLITE_STATIC);
    // SQLITE_TRANSIENT makes SQLite copy the text, since written_at dies at the end of the pass
    // while the binding remains. The progress text outlives the loop and needs no copy.
    sqlite3_bind_text(update, 2, written_at.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 3, "id", -1, SQLITE_STATIC);
    // An UPDATE that matches no row also ends in SQLITE_DONE, so the count of changed rows is
    // checked too. Otherwise the loop could time writes that never happen.
    if (sqlite3_step(update) != SQLITE_DONE || sqlite3_changes(db) != 1) {
      state.SkipWithError(sqlite3_errmsg(db));
      // SkipWithError only marks the case as failed and does not leave a range-for loop. Breaking
      // out still reaches the cleanup below.
      break;
    }
    sqlite3_reset(update);
  }
  sqlite3_finalize(update);
  sqlite3_close(db);
  std::filesystem::remove(path);
}

// Marks the case as skipped when it returns false, and the caller must then return before its
// loop. Only the presence of PGPORT is looked at; no connection is tried here.
bool have_postgres(benchmark::State& state) {
  if (std::getenv("PGPORT") != nullptr) return true;
  state.SkipWithError("no PostgreSQL server (make bench starts one)");
  return false;
}

void Ours_SaveAttempt_Postgres(benchmark::State& state) {
  if (!have_postgres(state)) return;
  // The string names just the database. libpq takes the rest, the port among it, from the
  // environment, which is why PGPORT decides whether these cases run.
  PostgresStore store("dbname=postgres");
  store.create_schema();
  for (auto _ : state) {
    state.PauseTiming();
    const Attempt attempt = sample_attempt("bench", 30, 20);
    state.ResumeTiming();
    store.save(attempt);
  }
}

// Sends each statement as a round trip of its own: BEGIN, one attempt, 30 answers and COMMIT make
// 33 for each attempt.
void Floor_SaveAttempt_Postgres(benchmark::State& state) {
  if (!have_postgres(state)) return;
  PostgresStore("dbname=postgres").create_schema();
  PGconn* conn = PQconnectdb("dbname=postgres");
  // Sends all values as text and leaves their types to the server, which takes them from the
  // columns. A null pointer among them becomes SQL NULL. Each result is freed at once, since libpq
  // leaves that to the caller.
  const auto exec = [&](const char* sql, std::initializer_list<const char*> values) {
    std::vector<const char*> params(values);
    PQclear(PQexecParams(conn, sql, static_cast<int>(params.size()), nullptr, params.data(),
                         nullptr, nullptr, 0));
  };
  for (auto _ : state) {
    state.PauseTiming();
    const Attempt a = sample_attempt("bench", 30, 20);
    const std::string started = iso_utc_micros(a.started_at);
    const std::string finished = iso_utc_micros(a.finished_at);
    // Parameters travel as text, so the numbers are converted here, off the clock, and kept in
    // named strings that outlive the call.
    const std::string score = std::to_string(a.score);
    const std::string questions = std::to_string(a.questions);
    state.ResumeTiming();
    exec("BEGIN", {});
    exec(
        "INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by,"
        " bank_sha256, score, questions, percent) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)"
        " ON CONFLICT DO NOTHING",
        {a.id.c_str(), a.candidate.c_str(), started.c_str(), finished.c_str(), a.ended_by.c_str(),
         a.bank_sha256.c_str(), score.c_str(), questions.c_str(), a.percent.c_str()});
    for (const auto& r : a.answers) {
      const std::string position = std::to_string(r.position);
      // A question without a chosen option passes a null pointer, which is stored as NULL and not
      // as an empty text.
      exec(
          "INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer,"
          " is_correct) VALUES ($1, $2, $3, $4, $5, $6)",
          {a.id.c_str(), position.c_str(), r.prompt.c_str(), r.chosen ? r.chosen->c_str() : nullptr,
           r.correct.c_str(), r.is_correct ? "true" : "false"});
    }
    exec("COMMIT", {});
  }
  PQfinish(conn);
}

// The exam server: a published exam of 30 questions, one sitting begun;
// the handle its desk holds it by.
std::string published_sitting(PostgresStore& server) {
  server.create_schema();
  std::string questions = "[";
  for (int q = 0; q < 30; ++q) {
    questions += std::string(q ? "," : "") + R"({"prompt":"Question )" + std::to_string(q) +
                 R"(?","options":["right","wrong one","wrong two"],"answer":"right"})";
  }
  questions += "]";
  // The random id goes into the title as well, so each call publishes an exam of its own and
  // begin, which is given the title, cannot meet one from an earlier pass or run.
  const std::string id = random_uuid();
  server.publish(R"({"exam_id":")" + id + R"(","title":"Bench )" + id +
                 R"(","show_answers":"all","shuffle":"none","bank_sha256":"b","questions":)" +
                 questions + "}");
  // A desk of its own each time: a desk begins ten sittings a minute at most.
  const std::string sitting =
      server.call_server_function("begin", {"Bench " + id, "Ada", std::nullopt, "bench " + id});
  // Both parse and at throw when the reply is not JSON or has no handle, so a sitting that did not
  // begin is never timed.
  return nlohmann::json::parse(sitting).at("handle").get<std::string>();
}

// One choice sent and kept, as a desk sends it.
void Ours_ServerChoice_Postgres(benchmark::State& state) {
  if (!have_postgres(state)) return;
  PostgresStore server("dbname=postgres");
  const std::string attempt = published_sitting(server);
  long long sequence = 0;
  for (auto _ : state) {
    ++sequence;
    // The first pass sends question 1, option 1, sequence 1; the thirtieth sends question 0,
    // option 0, sequence 30. As 30 is a multiple of 3, a question met again gets the same option
    // as before, under a higher sequence number.
    server.call_server_function("choice", {attempt, std::to_string(sequence % 30),
                                           std::to_string(sequence % 3), std::to_string(sequence)});
  }
}

// The floor: one bare INSERT of a row of the same shape, on a connection kept open.
void Floor_ChoiceInsert_Postgres(benchmark::State& state) {
  if (!have_postgres(state)) return;
  PGconn* conn = PQconnectdb("dbname=postgres");
  // A temporary table belongs to its connection and goes when that is closed, so nothing is left
  // to clean up.
  PQclear(PQexec(conn,
                 "CREATE TEMPORARY TABLE choice_floor (attempt_id uuid, position integer,"
                 " chosen integer, seq bigint, chosen_at timestamptz)"));
  const std::string attempt = random_uuid();
  long long sequence = 0;
  for (auto _ : state) {
    ++sequence;
    const std::string position = std::to_string(sequence % 30);
    const std::string chosen = std::to_string(sequence % 3);
    const std::string seq = std::to_string(sequence);
    // The order follows $1 to $4 and the table's first four columns. The fifth is filled by the
    // server's own clock.
    const char* values[] = {attempt.c_str(), position.c_str(), chosen.c_str(), seq.c_str()};
    PQclear(PQexecParams(conn,
                         "INSERT INTO choice_floor VALUES ($1, $2, $3, $4, clock_timestamp())", 4,
                         nullptr, values, nullptr, nullptr, 0));
  }
  PQfinish(conn);
}

// A submit: the server marks 30 answers by its key and keeps the attempt.
void Ours_ServerSubmit_Postgres(benchmark::State& state) {
  if (!have_postgres(state)) return;
  PostgresStore server("dbname=postgres");
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass needs a new sitting with all its choices made, so publishing, beginning and
    // choosing are kept off the clock and only the submit counts.
    const std::string attempt = published_sitting(server);
    for (int q = 0; q < 30; ++q) {
      // Option 0 is the text "right", the answer of every question. The sequence runs one ahead of
      // the position, from 1 for question 0 to 30 for question 29.
      server.call_server_function("choice",
                                  {attempt, std::to_string(q), "0", std::to_string(q + 1)});
    }
    state.ResumeTiming();
    server.call_server_function("submit", {attempt, "false"});
  }
}

// A published exam of 30 questions, sat by names or by tickets; its title.
std::string published_exam(PostgresStore& server, bool tickets) {
  server.create_schema();
  std::string questions = "[";
  for (int q = 0; q < 30; ++q) {
    questions += std::string(q ? "," : "") + R"({"prompt":"Question )" + std::to_string(q) +
                 R"(?","options":["right","wrong one","wrong two"],"answer":"right"})";
  }
  // As the id is part of the title, every call gives a separate exam, and the title returned is
  // enough to issue its tickets or begin a sitting.
  const std::string id = random_uuid();
  server.publish(R"({"exam_id":")" + id + R"(","title":"Bench )" + id +
                 R"(","show_answers":"score-only","shuffle":"both","bank_sha256":"b","tickets":)" +
                 (tickets ? "true" : "false") + R"(,"questions":)" + questions + "]}");
  return "Bench " + id;
}

// Tickets for candidates Candidate <from> to <from + count - 1>.
std::vector<std::string> issued_tickets(PostgresStore& server, const std::string& exam, int from,
                                        int count) {
  nlohmann::json roster = nlohmann::json::array();
  // With from 1000 and count 1000 this names Candidate 1000 to Candidate 1999, so batches that
  // follow on from each other never repeat a name.
  for (int i = from; i < from + count; ++i) {
    roster.push_back({{"candidate", "Candidate " + std::to_string(i)}});
  }
  std::vector<std::string> tickets;
  server.each_issued_ticket(exam, roster.dump(), false, [&](const AttemptStore::TextRow& row) {
    // The ticket is the row's third column. A NULL there becomes an empty text, so the list still
    // has one entry for each row.
    tickets.push_back(row.at(2).value_or(""));
  });
  return tickets;
}

// A sitting begun (each at a desk of its own) and its first choice, as a
// desk does at Start: by a typed name, and by a ticket.
void begin_and_choose(PostgresStore& server, const std::string& exam, const std::string& who,
                      const std::string& desk) {
  const std::string sitting = server.call_server_function("begin", {exam, who, std::nullopt, desk});
  const std::string handle = nlohmann::json::parse(sitting).at("handle").get<std::string>();
  // The choice needs the handle that begin has just returned. It sends question 0, option 0, with
  // sequence 1 as the sitting's first.
  server.call_server_function("choice", {handle, "0", "0", "1"});
}

// The exam is published once, before the loop. Counting n up gives each pass a new candidate and a
// new desk, so every pass begins a sitting and none resumes one.
void Floor_ServerBegin_ByName_Postgres(benchmark::State& state) {
  if (!have_postgres(state)) return;
  PostgresStore server("dbname=postgres");
  const std::string exam = published_exam(server, false);
  int n = 0;
  for (auto _ : state) {
    ++n;
    begin_and_choose(server, exam, "Candidate " + std::to_string(n), "desk " + std::to_string(n));
  }
}

void Ours_ServerBegin_ByTicket_Postgres(benchmark::State& state) {
  if (!have_postgres(state)) return;
  PostgresStore server("dbname=postgres");
  const std::string exam = published_exam(server, true);
  std::vector<std::string> tickets;
  int n = 0;
  for (auto _ : state) {
    // The list starts empty, so the first pass fetches tickets 0 to 999 and the pass with n at
    // 1000 fetches the next thousand. Refilling exactly when n reaches the size keeps the index
    // below in range and uses each ticket once.
    if (n == static_cast<int>(tickets.size())) {
      state.PauseTiming();
      const auto more = issued_tickets(server, exam, n, 1000);
      tickets.insert(tickets.end(), more.begin(), more.end());
      state.ResumeTiming();
    }
    begin_and_choose(server, exam, tickets[static_cast<std::size_t>(n)],
                     "desk " + std::to_string(n));
    ++n;
  }
}

// 10,000 tickets issued in one call, and the floor: as many hashes of
// random texts made and inserted by the server bare.
void Ours_IssueTickets10000_Postgres(benchmark::State& state) {
  if (!have_postgres(state)) return;
  PostgresStore server("dbname=postgres");
  for (auto _ : state) {
    state.PauseTiming();
    // A new exam for each pass, because the same 10,000 candidate names are used every time.
    const std::string exam = published_exam(server, true);
    state.ResumeTiming();
    // The time covers building the roster, the call and collecting the rows. DoNotOptimize keeps
    // the compiler from dropping the unused list.
    benchmark::DoNotOptimize(issued_tickets(server, exam, 0, 10000));
  }
}

void Floor_IssueTickets10000_Postgres(benchmark::State& state) {
  if (!have_postgres(state)) return;
  PGconn* conn = PQconnectdb("dbname=postgres");
  PQclear(PQexec(conn, "CREATE TEMPORARY TABLE ticket_floor (key text PRIMARY KEY, hash text)"));
  for (auto _ : state) {
    // Each pass inserts the same keys, Candidate 1 to Candidate 10000, which the primary key would
    // refuse if the old rows were still there. Emptying the table is part of the measured time.
    PQclear(PQexec(conn, "TRUNCATE ticket_floor"));
    PQclear(PQexec(conn,
                   "INSERT INTO ticket_floor SELECT 'Candidate ' || i,"
                   " encode(sha256(convert_to(gen_random_uuid()::text, 'UTF8')), 'hex')"
                   " FROM generate_series(1, 10000) AS i"));
  }
  PQfinish(conn);
}

}  // namespace

BENCHMARK(Floor_ServerBegin_ByName_Postgres)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_ServerBegin_ByTicket_Postgres)->Unit(benchmark::kMicrosecond);
// A fixed three passes replace the library's own search for a count, which would issue 10,000
// tickets again and again until it had run long enough.
BENCHMARK(Ours_IssueTickets10000_Postgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Floor_IssueTickets10000_Postgres)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Ours_ServerChoice_Postgres)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_ChoiceInsert_Postgres)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_ServerSubmit_Postgres)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_SaveAttempt_Sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_SaveAttempt_Sqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_SaveAttempt_Postgres)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_SaveAttempt_Postgres)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_WriteProgress)->Unit(benchmark::kMicrosecond);
BENCHMARK(Floor_WriteProgress)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
