#pragma once

#include <string_view>

enum class TargetKind { kSqliteFile, kPostgres };

// A postgresql:// or postgres:// URI, or a libpq connection string (it starts
// with a keyword and "=", as "service=exams"), is a PostgreSQL server;
// anything else is the path of a SQLite file.
TargetKind target_kind(std::string_view target);
