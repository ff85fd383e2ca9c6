#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "attempt/attempt.h"
#include "attempt/uuid.h"
#include "sample_attempt.h"

// A fresh, empty store of either kind for one test: a SQLite file in a new
// folder, or a new database on the suite's PostgreSQL server (found through
// the usual PGHOST/PGPORT/PGUSER variables; make test starts one).
class FreshStore {
 public:
  enum class Kind { kSqlite, kPostgres };

  explicit FreshStore(Kind kind) : kind_(kind) {
    static std::atomic<int> counter{0};
    const std::string name = "quiz_test_" + std::to_string(getpid()) + "_" +
                             std::to_string(counter++) + "_" + random_uuid().substr(0, 8);
    if (kind == Kind::kSqlite) {
      folder_ = std::filesystem::temp_directory_path() / name;
      std::filesystem::create_directories(folder_);
      target_ = (folder_ / "results.sqlite").string();
    } else {
      database_ = name;
      admin("CREATE DATABASE " + database_);
      target_ = "dbname=" + database_;
    }
  }
  ~FreshStore() {
    if (kind_ == Kind::kSqlite) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    } else {
      admin("DROP DATABASE IF EXISTS " + database_ + " WITH (FORCE)");
    }
  }
  FreshStore(const FreshStore&) = delete;
  FreshStore& operator=(const FreshStore&) = delete;

  static bool postgres_available() { return std::getenv("PGPORT") != nullptr; }
  // Whether a store of this kind can be had here; a suite skips otherwise.
  static bool can_make(Kind kind) { return kind == Kind::kSqlite || postgres_available(); }
  static constexpr const char* kNoServer = "no PostgreSQL server (make test starts one)";

  const std::string& target() const { return target_; }
  const std::filesystem::path& folder() const { return folder_; }
  Kind kind() const { return kind_; }

  // Runs SQL as the server's administrator, on this store's database when
  // in_store, else on the maintenance database.
  static std::string admin(const std::string& sql, const std::string& database = "postgres") {
    const std::string conninfo = "dbname=" + database;
    PGconn* conn = PQconnectdb(conninfo.c_str());
    std::string value;
    if (PQstatus(conn) == CONNECTION_OK) {
      PGresult* result = PQexec(conn, sql.c_str());
      const auto status = PQresultStatus(result);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
      } else if (PQntuples(result) > 0) {
        value = PQgetvalue(result, 0, 0);
      }
      PQclear(result);
    } else {
      ADD_FAILURE() << "cannot reach the test server: " << PQerrorMessage(conn);
    }
    PQfinish(conn);
    return value;
  }
  std::string in_store(const std::string& sql) const { return admin(sql, database_); }

 private:
  Kind kind_;
  std::string target_;
  std::filesystem::path folder_;
  std::string database_;
};

inline const char* kind_name(FreshStore::Kind kind) {
  return kind == FreshStore::Kind::kSqlite ? "SQLite" : "PostgreSQL";
}

// Runs a parameterised suite once against each kind of store.
#define INSTANTIATE_FOR_BOTH_STORES(suite)                                                         \
  INSTANTIATE_TEST_SUITE_P(                                                                        \
      BothKinds, suite, ::testing::Values(FreshStore::Kind::kSqlite, FreshStore::Kind::kPostgres), \
      [](const auto& info) { return std::string(kind_name(info.param)); })
