#pragma once

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "records/store.h"

// A SQLite connection and its statements, always with bound parameters.
// Every failure throws StoreError; SQLITE_BUSY, SQLITE_FULL and I/O errors
// are "unavailable" (they may pass), the rest "unusable".
class SqliteDb {
 public:
  // Opens an existing file (flags as sqlite3_open_v2), waiting up to
  // busy_ms for another process's lock.
  SqliteDb(const std::string& path, int flags, int busy_ms = 5000);
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  using Value = std::variant<std::nullptr_t, long long, std::string>;
  using Row = std::vector<Value>;

  // Runs one statement with its parameters; returns its rows.
  std::vector<Row> run(std::string_view sql, const std::vector<Value>& parameters = {});
  // A file of statements, run one after another; the first that fails ends it.
  void run_script(std::string_view statements);
  // The same, giving each row to each_row as it is stepped to, none held.
  void each(std::string_view sql, const std::vector<Value>& parameters,
            const std::function<void(const Row&)>& each_row);
  // Rows changed by the last statement.
  int changes() const;
  long long user_version();
  // Whether SQLite opened the file for reading only (it does so, silently,
  // for a file the user may not write).
  bool read_only() const;

  // One transaction: committed by commit(), rolled back if left before it.
  class Transaction {
   public:
    explicit Transaction(SqliteDb& db);  // BEGIN IMMEDIATE: the write lock up front
    ~Transaction();
    void commit();

   private:
    SqliteDb& db_;
    bool done_ = false;
  };

 private:
  [[noreturn]] void fail(int code, std::string_view what) const;
  sqlite3* db_ = nullptr;
  std::string path_;
};

std::string text_of(const SqliteDb::Value& value);
long long integer_of(const SqliteDb::Value& value);
