#pragma once

#include <string>

#include "records/sqlite_db.h"
#include "records/store.h"

// Attempts in a local SQLite file: created if absent (mode 0600), written
// with synchronous=FULL, each attempt in one transaction, and a busy timeout
// so several processes on one machine can finish at once.
class SqliteStore : public AttemptStore {
 public:
  SqliteStore(const std::string& path, StoreAccess access);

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

 private:
  bool over_attempts(const Attempt& attempt);

  std::string path_;
  SqliteDb db_;
};

// Creates path with mode 0600 if nothing is there yet, so that SQLite (and
// the journal it names after it) never makes it readable by others.
void create_private_file(const std::string& path);
