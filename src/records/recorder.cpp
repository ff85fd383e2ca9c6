#include "records/recorder.h"

#include <cstdio>

#include "records/attempt_json.h"

Recorder::Recorder(std::string target, Spool spool,
                   const std::function<void(const std::string&)>& warn, StoreOpener opener)
    : target_(std::move(target)), spool_(std::move(spool)), opener_(std::move(opener)) {
  if (!opener_) {
    opener_ = [](const std::string& t) { return open_store(t, StoreAccess::kWrite); };
  }
  try {
    const auto store = open();
    if (target_kind(target_) == TargetKind::kSqliteFile) {
      store->create_schema();  // a local file is made ready on first use
    } else {
      store->check_schema();  // a server's tables are made once by an administrator
    }
  } catch (const StoreError& e) {
    if (e.failure() == StoreFailure::kUnusable) throw;
    warn(std::string(e.what()) +
         "; results will be kept on this computer until the store can be reached");
  }
}

std::unique_ptr<AttemptStore> Recorder::open() {
  return opener_(target_);
}

int Recorder::send_spooled() {
  const std::string key = spool_key(target_);
  std::vector<Spool::Entry> entries;
  try {
    entries = spool_.pending(key);
  } catch (const std::exception&) {
    return 0;  // an unreadable spool is left for a person to look at
  }
  if (entries.empty()) return 0;
  int sent = 0;
  try {
    const auto store = open();
    store->check_schema();
    for (const auto& entry : entries) {
      // Saving is idempotent by the attempt's id: should we stop between the
      // two steps, the next start sends it again and the store keeps one.
      store->save(entry.attempt);
      spool_.remove(entry.seq);
      ++sent;
    }
  } catch (const StoreError&) {
    // The rest waits for a later start.
  }
  return sent;
}

std::optional<std::string> Recorder::keep(const Attempt& attempt) {
  try {
    const auto store = open();
    if (target_kind(target_) == TargetKind::kSqliteFile) store->create_schema();
    store->save(attempt);
    return std::nullopt;
  } catch (const std::exception&) {
    // Whatever the store's trouble, the spool is next.
  }
  try {
    spool_.add(spool_key(target_), attempt);
    return std::string(kSpooledLine);
  } catch (const std::exception& e) {
    // Nowhere to keep it: the attempt goes to standard error, whole, rather
    // than nowhere.
    std::fprintf(stderr, "quiz: the result could not be kept (%s): %s\n", e.what(),
                 attempt_to_json(attempt).c_str());
    return std::string(kLostLine);
  }
}
