/*
 * Picks the store class from the target's kind: kPostgres gives a PostgresStore, anything else a
 * SqliteStore, which alone receives access.
 */
#include "records/store.h"

#include "records/postgres_store.h"
#include "records/sqlite_store.h"

std::unique_ptr<AttemptStore> open_store(const std::string& target, StoreAccess access) {
  if (target_kind(target) == TargetKind::kPostgres) {
    return std::make_unique<PostgresStore>(target);
  }
  return std::make_unique<SqliteStore>(target, access);
}
