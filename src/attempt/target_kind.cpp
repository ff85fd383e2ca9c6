/*
 * Tells a PostgreSQL target from a SQLite path by its first characters alone, without opening
 * anything.
 */
#include "attempt/target_kind.h"

#include <cctype>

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
  // "service=exams" stops at "=" with i at 7; "exams.db" stops at the dot.
  const bool keyword_first = i > 0 && i < target.size() && target[i] == '=';
  return keyword_first ? TargetKind::kPostgres : TargetKind::kSqliteFile;
}
