#include "records/store.h"

#include <cctype>

#include "records/postgres_store.h"
#include "records/sqlite_store.h"

TargetKind target_kind(std::string_view target) {
  if (target.starts_with("postgresql://") || target.starts_with("postgres://")) {
    return TargetKind::kPostgres;
  }
  std::size_t i = 0;
  while (i < target.size() &&
         (std::islower(static_cast<unsigned char>(target[i])) != 0 || target[i] == '_')) {
    ++i;
  }
  while (i < target.size() && target[i] == ' ') ++i;
  const bool keyword_first = i > 0 && i < target.size() && target[i] == '=';
  return keyword_first ? TargetKind::kPostgres : TargetKind::kSqliteFile;
}

std::unique_ptr<AttemptStore> open_store(const std::string& target, StoreAccess access) {
  if (target_kind(target) == TargetKind::kPostgres) {
    return std::make_unique<PostgresStore>(target);
  }
  return std::make_unique<SqliteStore>(target, access);
}
