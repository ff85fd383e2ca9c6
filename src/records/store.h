#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "attempt/attempt.h"
#include "attempt/target_kind.h"

// Why a store failed. Unavailable may pass (a server down, the network
// gone, a lock held too long, a full disk); unusable will not (a malformed
// target, a refused login, a missing folder, a store of a newer schema);
// rejected is one attempt the store refuses for good (a CHECK, a bad value)
// while it may take others.
enum class StoreFailure { kUnavailable, kUnusable, kRejected };

class StoreError : public std::runtime_error {
 public:
  StoreError(StoreFailure failure, const std::string& message)
      : std::runtime_error(message), failure_(failure) {}
  StoreFailure failure() const { return failure_; }

 private:
  StoreFailure failure_;
};

// Where attempts are kept. Every statement runs with bound parameters.
class AttemptStore {
 public:
  virtual ~AttemptStore() = default;

  // Creates the tables where there are none; refuses a store of a newer schema.
  virtual void create_schema() = 0;
  // Throws unless the store holds this program's tables at a version it knows.
  virtual void check_schema() = 0;
  // Keeps the attempt and its answers in one transaction. An attempt whose id
  // is there already is left as it is, so a retry never counts twice.
  virtual void save(const Attempt& attempt) = 0;
  // Every attempt, in finishing order, each given to each_row as it is
  // read: a store of any size is written out in flat memory.
  virtual void each_attempt(const std::function<void(const AttemptSummary&)>& each_row) = 0;
  // Every answer of every attempt, attempts in finishing order, answers by position.
  virtual void each_answer(const std::function<void(const AnswerRow&)>& each_row) = 0;
  // Every attempt, in finishing order, held whole (a test's or a small store's).
  std::vector<AttemptSummary> attempts() {
    std::vector<AttemptSummary> all;
    each_attempt([&all](const AttemptSummary& a) { all.push_back(a); });
    return all;
  }
  // How many finished (not abandoned) attempts the candidate has of the exam.
  virtual long long finished_attempts(const std::string& candidate, const std::string& exam) = 0;
  // The kept answers of one attempt, by position.
  virtual std::vector<AnswerRecord> answers(const std::string& attempt_id) = 0;

  // One aggregating statement of this program's own (the report's), its
  // values bound as parameters; each row's values as text, NULL as nothing.
  // The server may work for long before the first row.
  using TextRow = std::vector<std::optional<std::string>>;
  virtual void each_aggregate(const std::string& sql,
                              const std::vector<std::optional<std::string>>& parameters,
                              const std::function<void(const TextRow&)>& each_row) = 0;
};

// The schema version this program writes and reads.
// 2 added each attempt's seed, pass mark and outcome, and each answer's
// position as shown and the options in the order shown; 3 lets an attempt
// end "abandoned" (a sitting left unfinished, and not resumed); 4 has the
// store refuse an attempt whose figures disagree with its answers; 5 names
// each attempt's exam (its name, its id, the bank file) and flags one kept
// past the attempts its exam allows.
inline constexpr int kSchemaVersion = 5;
// On PostgreSQL, 6 adds exams published on the server and sat through its
// functions; 7 the exam room (extra time, sittings released and ended by
// the invigilator, and what the room did); 8 a desk's secret handle; 9
// wrong access codes counted and locked out; 10 candidates' tickets.
inline constexpr int kServerSchemaVersion = 10;

enum class StoreAccess { kWrite, kRead };

// Opens the store the target names; throws StoreError.
std::unique_ptr<AttemptStore> open_store(const std::string& target, StoreAccess access);
