#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "attempt/attempt.h"
#include "records/result_lines.h"
#include "records/spool.h"
#include "records/store.h"

// Keeps every finished attempt of one target: in the store when it can take
// it, else in the local spool, which every later start with that target
// sends on first, oldest first.
class AttemptKeeper {
 public:
  // Opens a store for a target; the tests give one that fails on purpose.
  using StoreOpener = std::function<std::unique_ptr<AttemptStore>(const std::string& target)>;

  // When the store is checked: at once, or by check_store when the caller
  // chooses (a server may take seconds to answer).
  enum class StoreCheck { kNow, kLater };

  // At start-up. Throws StoreError (unusable) for a target that can never
  // work; a target that cannot be reached now only gets a warning, written
  // through warn, and the exam goes on. With kLater only what needs no
  // store is checked here (a server's target as written).
  AttemptKeeper(std::string target, Spool spool,
                const std::function<void(const std::string&)>& warn, StoreOpener opener = {},
                StoreCheck when = StoreCheck::kNow);

  // Checks that the store answers and holds this program's tables (a SQLite
  // file is made ready). Throws StoreError (unusable); a store that cannot be
  // reached now gets a warning and false.
  bool check_store();

  // How many finished attempts the candidate has of the exam in the store;
  // nothing when the store cannot be reached now. Throws StoreError (unusable).
  std::optional<long long> finished_attempts(const std::string& candidate, const std::string& exam);

  // Sends what the spool holds for this target's store, oldest first.
  // Returns how many were sent; stops at the first that the store cannot
  // take now, and sets aside (with a warning) any it can never take.
  int send_spooled();
  // How many attempts wait in the spool for this target. Throws when the
  // spool cannot be read.
  std::size_t spooled();

  // Keeps a finished attempt. Returns a line for the result screen when it
  // went to the spool instead of the store, or could not be kept at all.
  std::optional<std::string> keep(const Attempt& attempt);

  // The journal of the sitting under way, kept beside the spool: written as
  // the sitting goes, durable on return; throws StoreError. Keeping the
  // attempt (in the store or the spool) ends its journal.
  void begin_sitting(const std::string& attempt_id, const std::string& skeleton,
                     const std::string& progress);
  void write_progress(const std::string& attempt_id, const std::string& progress);
  // The sitting last left unfinished with this target, if any; a journal
  // whose attempt is already kept is removed, not offered.
  // ask_store false: the store is not asked (it has not answered yet), only the spool.
  std::optional<Spool::Sitting> unfinished_sitting(
      const std::optional<std::string>& candidate = std::nullopt, bool ask_store = true);
  // Ends a sitting's journal without an attempt (its attempt kept otherwise).
  void end_sitting(const std::string& attempt_id);

  static constexpr const char* kSpooledLine = records::kSpooledLine;
  static constexpr const char* kLostLine = records::kLostLine;

 private:
  std::unique_ptr<AttemptStore> open();
  void end_journal(const std::string& attempt_id) noexcept;
  bool already_kept(const std::string& attempt_id, bool ask_store);

  std::string target_;
  Spool spool_;
  StoreOpener opener_;
  std::function<void(const std::string&)> warn_;
};
