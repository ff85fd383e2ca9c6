/*
 * Runs SQL over one SQLite connection with values bound by position, and turns SQLite failures
 * into StoreError, sorted by whether they may pass. run gathers the rows that each steps through,
 * and Transaction issues its begin, commit and rollback through run as well, so it must not
 * outlive its SqliteDb. Row values come back as null, integer or text, which text_of and
 * integer_of reduce to plain types.
 */
#include "records/sqlite_db.h"

#include <memory>

#include "records/named_query.h"
#include "records_sql.h"

namespace {

bool may_pass(int code) {
  // The low byte is the primary code: SQLITE_IOERR_READ, 266 or 0x10a, sorts as SQLITE_IOERR, 10.
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_FULL:
    case SQLITE_IOERR:
      return true;
    default:
      return false;
  }
}

StoreFailure failure_of(int code) {
  if (may_pass(code)) return StoreFailure::kUnavailable;
  // These codes blame the data itself, so the same values would be refused again on a retry.
  switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
      return StoreFailure::kRejected;
    default:
      return StoreFailure::kUnusable;
  }
}

}  // namespace

SqliteDb::SqliteDb(const std::string& path, int flags, int busy_ms) : path_(path) {
  const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    // A failed open usually still yields a handle. Its message is copied before the close, and the
    // close is done here because a constructor that throws runs no destructor.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw StoreError(may_pass(code) ? StoreFailure::kUnavailable : StoreFailure::kUnusable,
                     path + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busy_ms);
}

SqliteDb::~SqliteDb() {
  sqlite3_close_v2(db_);
}

void SqliteDb::fail(int code, std::string_view what) const {
  throw StoreError(failure_of(code), path_ + ": " + std::string(what) + ": " + sqlite3_errmsg(db_));
}

std::vector<SqliteDb::Row> SqliteDb::run(std::string_view sql,
                                         const std::vector<Value>& parameters) {
  std::vector<Row> rows;
  each(sql, parameters, [&rows](const Row& row) { rows.push_back(row); });
  return rows;
}

void SqliteDb::each(std::string_view sql, const std::vector<Value>& parameters,
                    const std::function<void(const Row&)>& each_row) {
  sqlite3_stmt* raw = nullptr;
  int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  if (code != SQLITE_OK) fail(code, "cannot prepare a statement");
  // Finalizes the statement on every way out, including a throw from fail or from each_row.
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);

  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // SQLite numbers parameters from 1; one left without a value reads as null.
    const int index = static_cast<int>(i + 1);
    const Value& value = parameters[i];
    if (std::holds_alternative<std::nullptr_t>(value)) {
      code = sqlite3_bind_null(raw, index);
    } else if (const auto* number = std::get_if<long long>(&value)) {
      code = sqlite3_bind_int64(raw, index, *number);
    } else {
      const auto& text = std::get<std::string>(value);
      // SQLITE_TRANSIENT makes SQLite take its own copy, and the explicit length keeps zero bytes
      // inside the text.
      code = sqlite3_bind_text(raw, index, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
    }
    if (code != SQLITE_OK) fail(code, "cannot bind a value");
  }

  Row row;
  while ((code = sqlite3_step(raw)) == SQLITE_ROW) {
    // One row is reused for all steps, so a callback that keeps it must copy it, as run does.
    row.clear();
    for (int column = 0; column < sqlite3_column_count(raw); ++column) {
      switch (sqlite3_column_type(raw, column)) {
        case SQLITE_NULL:
          row.emplace_back(nullptr);
          break;
        case SQLITE_INTEGER:
          row.emplace_back(static_cast<long long>(sqlite3_column_int64(raw, column)));
          break;
        default: {
          // Reals and blobs come out as text too. The text is asked for before its size, since the
          // conversion can change the byte count.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
          row.emplace_back(
              std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, column))));
        }
      }
    }
    each_row(row);
  }
  // Rows stepped to before a failure have already reached each_row.
  if (code != SQLITE_DONE) fail(code, "a statement failed");
}

void SqliteDb::run_script(std::string_view statements) {
  // sqlite3_exec needs a terminated string, which a string_view does not promise.
  const int code = sqlite3_exec(db_, std::string(statements).c_str(), nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) fail(code, "a statement failed");
}

int SqliteDb::changes() const {
  // Statements other than insert, update and delete leave the count as it was, so read it right
  // after the write.
  return sqlite3_changes(db_);
}

bool SqliteDb::read_only() const {
  return sqlite3_db_readonly(db_, "main") == 1;
}

long long SqliteDb::user_version() {
  return integer_of(run(named_query(sql::sqlite_connection_queries, "user_version")).at(0).at(0));
}

SqliteDb::Transaction::Transaction(SqliteDb& db) : db_(db) {
  db_.run(named_query(sql::sqlite_connection_queries, "begin_immediate"));
}

SqliteDb::Transaction::~Transaction() {
  if (done_) return;
  try {
    db_.run(named_query(sql::sqlite_connection_queries, "rollback"));
  } catch (const StoreError&) {
    // A failed statement may have rolled back already; nothing is left to undo.
  }
}

void SqliteDb::Transaction::commit() {
  db_.run(named_query(sql::sqlite_connection_queries, "commit"));
  // Set only once the commit has succeeded; if it throws, the destructor still rolls back.
  done_ = true;
}

std::string text_of(const SqliteDb::Value& value) {
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<long long>(&value)) return std::to_string(*number);
  return {};
}

// Does not parse text: the integer 7 gives 7, but the text "7" gives 0, as null does.
long long integer_of(const SqliteDb::Value& value) {
  if (const auto* number = std::get_if<long long>(&value)) return *number;
  return 0;
}
