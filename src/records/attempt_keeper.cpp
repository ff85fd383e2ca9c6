#include "records/attempt_keeper.h"

#include <cstdio>

#include "attempt/attempt_json.h"
#include "records/postgres_store.h"

AttemptKeeper::AttemptKeeper(std::string target, Spool spool,
                             const std::function<void(const std::string&)>& warn,
                             StoreOpener opener, StoreCheck when)
    : target_(std::move(target)),
      spool_(std::move(spool)),
      opener_(std::move(opener)),
      warn_(warn) {
  if (!opener_) {
    opener_ = [](const std::string& t) { return open_store(t, StoreAccess::kWrite); };
  }
  if (when == StoreCheck::kNow) {
    check_store();
  } else if (target_kind(target_) == TargetKind::kPostgres) {
    check_postgres_target(target_);
  }
}

bool AttemptKeeper::check_store() {
  try {
    const auto store = open();
    if (target_kind(target_) == TargetKind::kSqliteFile) {
      store->create_schema();  // a local file is made ready on first use
    } else {
      store->check_schema();  // a server's tables are made once by an administrator
    }
  } catch (const StoreError& e) {
    if (e.failure() == StoreFailure::kUnusable) throw;
    warn_(std::string(e.what()) + records::kKeptHereUntilReachable);
    return false;
  }
  return true;
}

std::optional<long long> AttemptKeeper::finished_attempts(const std::string& candidate,
                                                          const std::string& exam) {
  try {
    const auto store = open();
    store->check_schema();
    return store->finished_attempts(candidate, exam);
  } catch (const StoreError& e) {
    if (e.failure() == StoreFailure::kUnusable) throw;
    return std::nullopt;
  }
}

std::unique_ptr<AttemptStore> AttemptKeeper::open() {
  return opener_(target_);
}

int AttemptKeeper::send_spooled() {
  std::vector<Spool::Entry> entries;
  try {
    entries = spool_.pending(spool_keys(target_));
  } catch (const std::exception& e) {
    warn_(std::string("the spool cannot be read (") + e.what() + "); what it holds waits there");
    return 0;
  }
  if (entries.empty()) return 0;
  // One attempt that can never be sent (unreadable, or refused by the store
  // for good) is set aside and named, never in the way of those behind it.
  const auto set_aside = [&](const Spool::Entry& entry, const std::string& why) {
    try {
      spool_.set_aside(entry.seq, why);
      warn_("a spooled attempt (" + entry.attempt_id + ") cannot be sent (" + why +
            "); it is set aside in " + spool_.path() + " and the others are sent");
    } catch (const std::exception& e) {
      warn_("a spooled attempt (" + entry.attempt_id + ") cannot be sent (" + why +
            ") nor set aside (" + e.what() + ")");
    }
  };
  int sent = 0;
  try {
    auto store = open();
    store->check_schema();
    for (const auto& entry : entries) {
      if (!entry.attempt) {
        set_aside(entry, entry.fault);
        continue;
      }
      try {
        // Saving is idempotent by the attempt's id: should we stop between
        // the two steps, the next start sends it again and the store keeps one.
        store->save(*entry.attempt);
      } catch (const StoreError& e) {
        if (e.failure() != StoreFailure::kRejected) throw;
        set_aside(entry, e.what());
        store = open();  // a failed save may have ended the connection
        continue;
      }
      spool_.remove(entry.seq);
      ++sent;
    }
  } catch (const StoreError&) {
    // The rest waits for a later start.
  }
  return sent;
}

std::size_t AttemptKeeper::spooled() {
  return spool_.pending(spool_keys(target_)).size();
}

std::optional<std::string> AttemptKeeper::keep(const Attempt& attempt) {
  try {
    const auto store = open();
    if (target_kind(target_) == TargetKind::kSqliteFile) store->create_schema();
    store->save(attempt);
    end_journal(attempt.id);
    return std::nullopt;
  } catch (const std::exception&) {
    // Whatever the store's trouble, the spool is next.
  }
  try {
    spool_.add(spool_keys(target_).current, attempt);
    end_journal(attempt.id);
    return std::string(kSpooledLine);
  } catch (const std::exception& e) {
    // Nowhere to keep it: the attempt goes to standard error, whole, rather
    // than nowhere.
    std::fprintf(stderr, "quiz: the result could not be kept (%s): %s\n", e.what(),
                 attempt_to_json(attempt).c_str());
    return std::string(kLostLine);
  }
}

void AttemptKeeper::begin_sitting(const std::string& attempt_id, const std::string& skeleton,
                                  const std::string& progress) {
  spool_.begin_sitting(spool_keys(target_).current, attempt_id, skeleton, progress);
}

void AttemptKeeper::write_progress(const std::string& attempt_id, const std::string& progress) {
  spool_.write_progress(attempt_id, progress);
}

// A journal outlives its attempt only when the program stopped between
// keeping the attempt and removing the journal. That sitting is over: were it
// resumed, the store would ignore the attempt's second keeping, and with it
// every answer changed since.
std::optional<Spool::Sitting> AttemptKeeper::unfinished_sitting(
    const std::optional<std::string>& candidate, bool ask_store) {
  for (;;) {
    auto sitting = spool_.unfinished(spool_keys(target_), candidate);
    if (!sitting || !already_kept(sitting->attempt_id, ask_store)) return sitting;
    spool_.end_sitting(sitting->attempt_id);
  }
}

// In the spool or the store; a store out of reach says no, and the sitting
// is offered as before.
bool AttemptKeeper::already_kept(const std::string& attempt_id, bool ask_store) {
  for (const auto& entry : spool_.pending(spool_keys(target_))) {
    if (entry.attempt_id == attempt_id) return true;
  }
  if (!ask_store) return false;
  try {
    return !open()->answers(attempt_id).empty();  // a kept attempt has a row per question
  } catch (const std::exception&) {
    return false;
  }
}

void AttemptKeeper::end_sitting(const std::string& attempt_id) {
  spool_.end_sitting(attempt_id);
}

// The attempt is kept: its journal has done its work. Should it stay behind,
// the next start finds its attempt kept and removes it then.
void AttemptKeeper::end_journal(const std::string& attempt_id) noexcept {
  try {
    spool_.end_sitting(attempt_id);
  } catch (const std::exception& e) {
    warn_(std::string("the sitting's journal could not be removed: ") + e.what());
  }
}
