#include <poll.h>

#include <cerrno>
#include <memory>

#include "records/named_query.h"
#include "records/postgres_store.h"
#include "records_sql.h"
#include "text/control_characters.h"
#include "text/utf8.h"

// The connection to the server and its statements, each bounded in time.
namespace {

using Clock = std::chrono::steady_clock;

// The first row of a query over millions of rows comes once the server has
// sorted or aggregated them all: long, but never for ever.
constexpr auto kFirstRowDeadline = std::chrono::hours(1);

// Later keywords win in libpq. The target (dbname, expanded) may override
// the defaults before it, never client_encoding after it: every text we send
// is UTF-8, and a target asking for LATIN1 would have the server store it as
// mojibake.
// The keepalives tell a lost network (within about half a minute) from a
// server working long before its first row.
const char* const kKeywords[] = {"connect_timeout",  "keepalives_idle", "keepalives_interval",
                                 "keepalives_count", "options",         "application_name",
                                 "dbname",           "client_encoding", nullptr};

// libpq's messages end in a line break and may hold several lines.
std::string one_line(const char* message) {
  return std::string(trim_blanks(::one_line(message)));
}

// A server (or a pooler) with no connection to spare now: a room finishing
// at once. libpq gives no SQLSTATE for a refused connection, so its words
// are read (class 53 and PgBouncer's, as English servers say them; another
// language's are taken as a refusal for good, as before).
bool is_full(const std::string& message) {
  for (const char* full :
       {"too many clients", "too many connections", "remaining connection slots are reserved",
        "no more connections allowed"}) {
    if (message.find(full) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

void check_postgres_target(const std::string& target) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(target.c_str(), &error);
  if (options == nullptr) {
    PQfreemem(error);
    // libpq's message quotes pieces of the target, a password among them
    // ("invalid percent-encoded token"), so none of it is shown.
    std::string message =
        "malformed PostgreSQL target: it is neither a postgresql:// URI nor a connection "
        "string of keyword=value pairs";
    if (!target.starts_with("postgres")) {
      message +=
          "; to keep attempts in a SQLite file whose name holds '=', name it with its "
          "folder (./exam=2024.sqlite)";
    }
    throw StoreError(StoreFailure::kUnusable, message);
  }
  bool has_password = false;
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (std::string_view(o->keyword) == "password" && o->val != nullptr && *o->val != '\0') {
      has_password = true;
    }
  }
  PQconninfoFree(options);
  if (has_password) {
    throw StoreError(
        StoreFailure::kUnusable,
        "the PostgreSQL target holds a password, which other local users could read on "
        "a command line or in a configuration file; keep it in ~/.pgpass, in a file named by "
        "PGPASSFILE, or in a service file");
  }
}

PostgresStore::PostgresStore(const std::string& target) {
  check_postgres_target(target);
  // idle_in_transaction_session_timeout: should the network go silent in the
  // middle of a save, the server ends that session's transaction within
  // seconds instead of holding its locks (the attempt's id among them) until
  // TCP gives up, hours later, and the spooled attempt can be sent again.
  const char* values[] = {"5",
                          "10",
                          "5",
                          "3",
                          "-c statement_timeout=5000 -c idle_in_transaction_session_timeout=10000",
                          "quiz",
                          target.c_str(),
                          "UTF8",
                          nullptr};
  conn_ = PQconnectdbParams(kKeywords, values, 1);
  if (conn_ == nullptr) throw StoreError(StoreFailure::kUnavailable, "out of memory");
  if (PQstatus(conn_) == CONNECTION_OK) return;

  const std::string message = one_line(PQerrorMessage(conn_));
  PQfinish(conn_);
  conn_ = nullptr;
  // A server that answers but will not take us (a refused login, no such
  // database) never will; one that does not answer, or that is starting or
  // shutting down (PQPING_REJECT), may later.
  // A full server is not asked again (the ask would be one more connection).
  if (is_full(message)) throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: " + message);
  const PGPing ping = PQpingParams(kKeywords, values, 1);
  const bool never = ping == PQPING_OK || ping == PQPING_NO_ATTEMPT;
  throw StoreError(never ? StoreFailure::kUnusable : StoreFailure::kUnavailable,
                   "PostgreSQL: " + message);
}

PostgresStore::~PostgresStore() {
  PQfinish(conn_);
}

void PostgresStore::send(std::string_view sql, const Params& params) {
  const std::string statement(sql);  // libpq reads up to a NUL
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p ? p->c_str() : nullptr);
  if (PQsendQueryParams(conn_, statement.c_str(), static_cast<int>(values.size()), nullptr,
                        values.data(), nullptr, nullptr, 0) != 1) {
    throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: " + one_line(PQerrorMessage(conn_)));
  }
}

// The next result of the statement sent, waiting no longer than the
// deadline whatever the network does; nullptr once there are no more.
PGresult* PostgresStore::next_result(Clock::time_point deadline) {
  while (PQisBusy(conn_) == 1) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: no answer from the server");
    }
    pollfd fd{PQsocket(conn_), POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
      throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: the connection failed");
    }
    if (PQconsumeInput(conn_) != 1) {
      throw StoreError(StoreFailure::kUnavailable,
                       "PostgreSQL: " + one_line(PQerrorMessage(conn_)));
    }
  }
  return PQgetResult(conn_);
}

void PostgresStore::check(const Result& result) {
  if (!result.result) {
    throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: " + one_line(PQerrorMessage(conn_)));
  }
  const ExecStatusType status = PQresultStatus(result.result.get());
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
    return;
  }
  const char* state = PQresultErrorField(result.result.get(), PG_DIAG_SQLSTATE);
  const std::string code = state != nullptr ? state : "";
  // The exam server's own refusals are told to the candidate as they are.
  if (code.starts_with("QZ")) {
    const char* primary = PQresultErrorField(result.result.get(), PG_DIAG_MESSAGE_PRIMARY);
    throw StoreError(StoreFailure::kRejected, one_line(primary != nullptr ? primary : ""));
  }
  // Connection trouble (class 08), a cancelled or timed-out statement
  // (57014), a server shutting down (57P0x), or no room (53): may pass.
  const bool may_pass = code.starts_with("08") || code.starts_with("57") ||
                        code.starts_with("53") || PQstatus(conn_) != CONNECTION_OK;
  // A bad value (22) or a broken constraint (23): this row, not the store.
  const bool rejected = code.starts_with("22") || code.starts_with("23");
  throw StoreError(may_pass   ? StoreFailure::kUnavailable
                   : rejected ? StoreFailure::kRejected
                              : StoreFailure::kUnusable,
                   "PostgreSQL: " + one_line(PQresultErrorMessage(result.result.get())));
}

void PostgresStore::run_script(std::string_view statements) {
  // The simple protocol runs them in turn and stops at the first that fails.
  if (PQsendQuery(conn_, std::string(statements).c_str()) != 1) {
    throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: " + one_line(PQerrorMessage(conn_)));
  }
  last_result();
}

PostgresStore::Result PostgresStore::exec(std::string_view sql, const Params& params) {
  send(sql, params);
  return last_result();
}

PostgresStore::Result PostgresStore::last_result() {
  const auto deadline = deadline_.value_or(Clock::now() + kStatementDeadline);
  Result last;
  while (PGresult* next = next_result(deadline)) last.result.reset(next);
  check(last);
  return last;
}

// Rows as the server sends them, one at a time (libpq's single-row mode):
// the client holds one row whatever the query returns. After the first, the
// deadline is for each row, so a long export goes on as long as the server
// keeps sending.
void PostgresStore::each_row(std::string_view statement,
                             const std::function<void(const Result&)>& each, const Params& params) {
  exec(named_query(sql::postgres_store_queries, "no_statement_timeout"));
  send(statement, params);
  if (PQsetSingleRowMode(conn_) != 1) {
    throw StoreError(StoreFailure::kUnavailable, "PostgreSQL: cannot read rows one at a time");
  }
  std::optional<StoreError> failed;
  for (auto wait = Clock::duration(kFirstRowDeadline);;) {
    PGresult* next = next_result(Clock::now() + wait);
    if (next == nullptr) break;
    wait = kStatementDeadline;
    Result row;
    row.result.reset(next);
    if (failed) continue;  // the rest is read, so the connection stays usable
    try {
      check(row);
      if (PQresultStatus(next) == PGRES_SINGLE_TUPLE) each(row);
    } catch (const StoreError& e) {
      failed = e;
    }
  }
  if (failed) throw *failed;
}
