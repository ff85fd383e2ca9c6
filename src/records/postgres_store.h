#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/publish_outcome.h"
#include "records/store.h"

// Attempts on a PostgreSQL server, through libpq. Connecting and every
// statement are bounded in time (connect_timeout, statement_timeout and a
// deadline of our own on the socket), so a server that does not answer costs
// seconds, never a frozen window.
class PostgresStore : public AttemptStore {
 public:
  using Params = std::vector<std::optional<std::string>>;
  explicit PostgresStore(const std::string& target);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  void create_schema() override;
  void check_schema() override;
  void save(const Attempt& attempt) override;
  void each_attempt(const std::function<void(const AttemptSummary&)>& each_row) override;
  void each_answer(const std::function<void(const AnswerRow&)>& each_row) override;
  std::vector<AnswerRecord> answers(const std::string& attempt_id) override;
  long long finished_attempts(const std::string& candidate, const std::string& exam) override;
  void each_aggregate(const std::string& sql,
                      const std::vector<std::optional<std::string>>& parameters,
                      const std::function<void(const TextRow&)>& each_row) override;

  // The exam server (postgres_exam_server.cpp). Publishes an exam given as
  // JSON whose keys are published_exams' columns, its access code in clear
  // (kept salted and hashed), and clear_access_code true to remove a code
  // the server holds for an exam published already.
  PublishOutcome publish(const std::string& exam_json);
  // Every published exam, newest first: title, exam id, questions, when.
  void each_published(const std::function<void(const TextRow&)>& each_row);
  // One of the desks' or the invigilator's functions by name, its
  // arguments as text; returns its JSON. A refusal meant for the candidate
  // or the invigilator is a StoreError, rejected, whose message is the server's.
  std::string call_server_function(const std::string& name, const Params& arguments);
  // The room's sittings: attempt id, candidate, desk, exam, started,
  // answered, questions, seconds left, last heard, state, score, percent,
  // passed (texts, empty for none).
  void each_room_sitting(const std::function<void(const TextRow&)>& each_row);
  // The lockouts in force after too many wrong access codes: exam, desk
  // (empty for every desk), until when.
  void each_room_lockout(const std::function<void(const TextRow&)>& each_row);
  // A ticket issued to each candidate of the roster (a JSON list), as
  // candidate, candidate_id, ticket (empty for a candidate who holds one
  // already, unless reissued); where each ticket of the exam stands, as
  // candidate, candidate_id, state, finished sittings.
  void each_issued_ticket(const std::string& exam_name, const std::string& roster_json,
                          bool reissue, const std::function<void(const TextRow&)>& each_row);
  void each_ticket_state(const std::string& exam_name,
                         const std::function<void(const TextRow&)>& each_row);

 private:
  struct Result;
  using Clock = std::chrono::steady_clock;
  // How long one statement (or a whole save) may take.
  static constexpr auto kStatementDeadline = std::chrono::seconds(10);
  Result exec(std::string_view sql, const Params& params = {});
  // A file of statements, run one after another (no parameters); the first
  // that fails ends it and is thrown.
  void run_script(std::string_view statements);
  // The last result of what was sent (an error ends a run), checked.
  Result last_result();
  void send(std::string_view sql, const Params& params);
  PGresult* next_result(Clock::time_point deadline);
  void check(const Result& result);
  void each_row(std::string_view statement, const std::function<void(const Result&)>& each,
                const Params& params = {});

  PGconn* conn_ = nullptr;
  // While saving: when the whole transaction must be done by.
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// A statement's result, cleared when it goes.
struct PostgresStore::Result {
  std::unique_ptr<PGresult, void (*)(PGresult*)> result{nullptr, PQclear};
  int rows() const { return PQntuples(result.get()); }
  std::string text(int row, int column) const { return PQgetvalue(result.get(), row, column); }
  bool is_null(int row, int column) const { return PQgetisnull(result.get(), row, column) == 1; }
  std::string affected() const { return PQcmdTuples(result.get()); }
};

// Throws StoreError (unusable) when the target is malformed or holds a
// password, which must never be given on a command line.
void check_postgres_target(const std::string& target);
