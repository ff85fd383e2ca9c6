/*
 * Keeps attempts and their answers in a SQLite file, and refuses early a path that could not hold
 * them. The constructor checks the path, creates the file where needed and sets up the one
 * connection, db_, that the methods share. create_schema or check_schema should pass before other
 * calls, as until then the tables may be absent or of an older form. save writes an attempt and
 * its answers in one transaction; the readers take columns by position, so the SQL's select lists
 * and the indexes here must change together.
 */
#include "records/sqlite_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "attempt/attempt_check.h"
#include "attempt/attempt_json.h"
#include "attempt/time_text.h"
#include "records/named_query.h"
#include "records_sql.h"

namespace {

// A reader opens a file it may write as a writer would, never creating it:
// after a crash mid-transaction the file has a hot journal, which SQLite must
// roll back before anyone can read, and a read-only connection cannot.
int open_flags(const std::string& path, StoreAccess access) {
  if (access == StoreAccess::kRead && ::access(path.c_str(), W_OK) != 0) {
    return SQLITE_OPEN_READONLY;
  }
  return SQLITE_OPEN_READWRITE;
}

// SQLite takes ":memory:", and URIs that say so, for a database that dies
// with the process; a URI may also open a file read-only. Neither could keep
// an attempt, and the exam would run as though it did.
bool names_no_writable_file(const std::string& path) {
  if (path == ":memory:") return true;
  if (!path.starts_with("file:")) return false;
  const auto query = path.find('?');
  // For file:a.db?mode=ro the question mark is at 9, so 4 characters from 5 give a.db; with no
  // query, the count npos takes the rest.
  const std::string name = path.substr(5, query == std::string::npos ? query : query - 5);
  if (name == ":memory:") return true;
  if (query == std::string::npos) return false;
  // An ampersand on both sides lets the search match whole parameters: cache=shared&mode=ro
  // becomes &cache=shared&mode=ro&, which holds &mode=ro&, while mode=rw does not match.
  std::string parameters = "&" + path.substr(query + 1);
  // A fragment is no part of the query; left on, it would hide a last parameter such as mode=ro#x.
  if (const auto fragment = parameters.find('#'); fragment != std::string::npos) {
    parameters.erase(fragment);
  }
  parameters += "&";
  for (const char* unwritable : {"&mode=memory&", "&mode=ro&", "&immutable=1&", "&vfs=memdb&"}) {
    if (parameters.find(unwritable) != std::string::npos) return true;
  }
  return false;
}

// Refuses, before any file is made, a path whose folder is missing or not
// writable: a store that could never keep an attempt.
std::string checked_path(const std::string& path, StoreAccess access) {
  namespace fs = std::filesystem;
  if (access == StoreAccess::kWrite && names_no_writable_file(path)) {
    throw StoreError(StoreFailure::kUnusable,
                     path +
                         ": names a database in memory or one that cannot be written, "
                         "which would keep no attempt; give the path of a file");
  }
  const fs::path file(path);
  // A bare name such as r.db has an empty parent, which is_directory would reject, so the current
  // folder stands in.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    throw StoreError(StoreFailure::kUnusable, path + ": no such folder: " + folder.string());
  }
  // access fails both for a missing file and for one that may only be read. The first is refused;
  // the second is returned at once, as a plain reader needs no writable folder.
  if (access == StoreAccess::kRead && ::access(path.c_str(), W_OK) != 0) {
    if (!fs::exists(file, error)) {
      throw StoreError(StoreFailure::kUnusable, path + ": no such file");
    }
    return path;
  }
  // Without this test a folder would pass create_private_file, which takes EEXIST as success, and
  // fail later with a less telling message.
  if (fs::is_directory(file, error)) {
    throw StoreError(StoreFailure::kUnusable, path + ": is a folder");
  }
  // SQLite makes its journal beside the database, so write permission on the file alone is not
  // enough. This holds for a reader that opens the file as a writer, too.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw StoreError(StoreFailure::kUnusable,
                     path + ": the folder " + folder.string() + " is not writable");
  }
  // A reader that gets here has an existing file, so nothing is created for it.
  create_private_file(path);
  return path;
}

}  // namespace

void create_private_file(const std::string& path) {
  // O_EXCL leaves an existing file and its permissions alone. Making a new one here, before SQLite
  // opens it, is what gives it mode 0600 instead of SQLite's default.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
  } else if (errno != EEXIST) {
    throw StoreError(StoreFailure::kUnusable, path + ": " + std::strerror(errno));
  }
}

SqliteStore::SqliteStore(const std::string& path, StoreAccess access)
    : path_(path), db_(checked_path(path, access), open_flags(path, access)) {
  if (access == StoreAccess::kWrite) {
    // Asked for read and write, SQLite can still settle for reading only; found here, that stops
    // the program at opening and not at the first save.
    if (db_.read_only()) {
      throw StoreError(StoreFailure::kUnusable, path + ": the file cannot be written");
    }
    db_.run(named_query(sql::sqlite_connection_queries, "synchronous_full"));
    // SQLite keeps this setting per connection, so the file does not remember it.
    db_.run(named_query(sql::sqlite_connection_queries, "foreign_keys_on"));
  }
}

void SqliteStore::create_schema() {
  // A store already up to date returns here without taking the write lock.
  if (db_.user_version() == kSchemaVersion) return;
  // Moving the attempts to a new table needs the foreign keys off, which
  // holds only outside a transaction.
  db_.run(named_query(sql::sqlite_connection_queries, "foreign_keys_off"));
  SqliteDb::Transaction transaction(db_);
  const long long version = db_.user_version();  // again, under the write lock
  // Version 0 marks a new file but also another program's that never set a version; the presence
  // of a table tells them apart.
  if (version == 0 && !db_.run(named_query(sql::sqlite_store_queries, "any_table")).empty()) {
    throw StoreError(StoreFailure::kUnusable,
                     path_ + ": holds tables of another program; it is left untouched");
  }
  // The steps build on each other within one transaction. Version 0 makes the tables and runs both
  // later scripts; version 1 runs everything from its own upgrade on; version 3 needs only the
  // checks and exams scripts, version 4 only exams.
  if (version == 0) {
    db_.run_script(sql::sqlite_attempts);
    db_.run_script(sql::sqlite_answers);
  }
  if (version == 1) db_.run_script(sql::sqlite_upgrade_from_1);
  if (version == 1 || version == 2) {
    db_.run_script(sql::sqlite_set_aside_attempts);
    db_.run_script(sql::sqlite_attempts);
    db_.run_script(sql::sqlite_upgrade_from_2);
    // With foreign keys off, nothing has checked the references during the move. Each row returned
    // is a broken one, and the throw rolls the whole upgrade back.
    if (!db_.run(named_query(sql::sqlite_connection_queries, "foreign_key_check")).empty()) {
      throw StoreError(StoreFailure::kUnusable, path_ + ": the answers name attempts it lacks");
    }
  }
  if (version < 4) db_.run_script(sql::sqlite_schema_4_checks);
  if (version < 5) db_.run_script(sql::sqlite_schema_5_exams);
  // Marked last and in the same transaction, so the file never claims a version whose steps did
  // not all run.
  if (version < kSchemaVersion) {
    db_.run(named_query(sql::sqlite_store_queries, "mark_latest_schema"));
  }
  transaction.commit();
  // After the commit, because SQLite ignores this setting inside a transaction.
  db_.run(named_query(sql::sqlite_connection_queries, "foreign_keys_on"));
  // A file newer than this program passes the steps above unchanged and is refused here. The two
  // methods call each other, but an upgraded file ends the chain at the first test.
  check_schema();
}

void SqliteStore::check_schema() {
  const long long version = db_.user_version();
  if (version == kSchemaVersion) return;
  if (version > kSchemaVersion) {
    throw StoreError(StoreFailure::kUnusable,
                     path_ + ": the store is of schema version " + std::to_string(version) +
                         ", newer than this program's " + std::to_string(kSchemaVersion) +
                         "; it is left untouched");
  }
  if (version >= 1 && version < kSchemaVersion) {
    // A store of an earlier release is upgraded in place on first use.
    if (!db_.read_only()) return create_schema();
    throw StoreError(StoreFailure::kUnusable,
                     path_ + ": a store of schema version " + std::to_string(version) +
                         ", which must be upgraded and cannot be written here");
  }
  // Version 0 ends here: unlike create_schema, a check makes no tables in an empty file.
  throw StoreError(StoreFailure::kUnusable, path_ + ": holds no attempts of this program");
}

void SqliteStore::save(const Attempt& a) {
  // Tested before the write lock is taken; kRejected says that the attempt itself is at fault, not
  // the store.
  if (const auto fault = attempt_fault(a)) {
    throw StoreError(StoreFailure::kRejected, "the attempt's " + *fault);
  }
  const auto text_or_null = [](const std::optional<std::string>& text) {
    return text ? SqliteDb::Value(*text) : SqliteDb::Value(nullptr);
  };
  SqliteDb::Transaction transaction(db_);
  // Values bind by position, so their order must follow the statement's. A missing verdict is
  // stored as null, which keeps it apart from a fail, stored as 0.
  db_.run(
      named_query(sql::sqlite_store_queries, "insert_attempt"),
      {a.id, a.candidate, iso_utc_micros(a.started_at), iso_utc_micros(a.finished_at), a.ended_by,
       a.bank_sha256, static_cast<long long>(a.score), static_cast<long long>(a.questions),
       a.percent, text_or_null(a.seed), text_or_null(a.pass_mark),
       a.passed ? SqliteDb::Value(static_cast<long long>(*a.passed)) : SqliteDb::Value(nullptr),
       text_or_null(a.exam), text_or_null(a.exam_id), text_or_null(a.bank_file),
       static_cast<long long>(over_attempts(a) ? 1 : 0)});
  // Answers go in only with a new attempt row. If the insert succeeds without adding one, they are
  // skipped and the save still returns normally.
  if (db_.changes() == 1) {
    for (const auto& answer : a.answers) {
      db_.run(named_query(sql::sqlite_store_queries, "insert_answer"),
              {a.id, static_cast<long long>(answer.position), answer.prompt,
               answer.chosen ? SqliteDb::Value(*answer.chosen) : SqliteDb::Value(nullptr),
               answer.correct, static_cast<long long>(answer.is_correct ? 1 : 0),
               static_cast<long long>(answer.shown_position), options_json(answer.options_shown)});
    }
  }
  transaction.commit();
}

// Counted in the save's own transaction, before the attempt is in.
bool SqliteStore::over_attempts(const Attempt& a) {
  const auto allowed = attempts_to_count(a);
  // With 2 allowed, one finished attempt gives false and two give true, so the third is marked. No
  // limit gives false; a.exam is read only when there is one, so attempts_to_count must give none
  // without an exam.
  return allowed && finished_attempts(a.candidate, *a.exam) >= *allowed;
}

long long SqliteStore::finished_attempts(const std::string& candidate, const std::string& exam) {
  // The statement takes the exam first, the reverse of this method's arguments. A count yields a
  // row even when nothing matches, which the at calls rely on.
  return integer_of(
      db_.run(named_query(sql::sqlite_store_queries, "count_finished"), {exam, candidate})
          .at(0)
          .at(0));
}

void SqliteStore::each_attempt(const std::function<void(const AttemptSummary&)>& each_row) {
  db_.each(named_query(sql::sqlite_store_queries, "each_attempt"), {},
           [&](const SqliteDb::Row& row) {
             AttemptSummary s;
             s.attempt_id = text_of(row[0]);
             s.candidate = text_of(row[1]);
             s.started_at = text_of(row[2]);
             s.finished_at = text_of(row[3]);
             s.ended_by = text_of(row[4]);
             s.score = static_cast<int>(integer_of(row[5]));
             s.questions = static_cast<int>(integer_of(row[6]));
             s.percent = text_of(row[7]);
             s.bank_sha256 = text_of(row[8]);
             s.pass_mark = text_of(row[9]);
             // Three states: null leaves passed as AttemptSummary starts it, and only a stored
             // number becomes true or false.
             if (!std::holds_alternative<std::nullptr_t>(row[10])) {
               s.passed = integer_of(row[10]) == 1 ? "true" : "false";
             }
             s.exam = text_of(row[11]);
             s.exam_id = text_of(row[12]);
             s.over_attempts = integer_of(row[13]) == 1 ? "true" : "false";
             // Times are saved to the microsecond and handed out to the second; one that does not
             // parse is passed on as stored.
             for (auto* time : {&s.started_at, &s.finished_at}) {
               if (const auto parsed = parse_iso_utc(*time)) *time = iso_utc_seconds(*parsed);
             }
             each_row(s);
           });
}

void SqliteStore::each_answer(const std::function<void(const AnswerRow&)>& each_row) {
  db_.each(named_query(sql::sqlite_store_queries, "each_answer"), {},
           [&](const SqliteDb::Row& row) {
             AnswerRow r;
             r.attempt_id = text_of(row[0]);
             r.candidate = text_of(row[1]);
             r.bank_sha256 = text_of(row[2]);
             r.position = static_cast<int>(integer_of(row[3]));
             // A row without a shown position is given its own position: position 3 with null here
             // reports 3.
             r.shown_position = std::holds_alternative<std::nullptr_t>(row[4])
                                    ? r.position
                                    : static_cast<int>(integer_of(row[4]));
             r.prompt = text_of(row[5]);
             // Skipped for null, because text_of would turn an absent choice into empty text.
             if (!std::holds_alternative<std::nullptr_t>(row[6])) r.chosen = text_of(row[6]);
             r.correct = text_of(row[7]);
             r.is_correct = integer_of(row[8]) == 1;
             r.exam = text_of(row[9]);
             r.exam_id = text_of(row[10]);
             each_row(r);
           });
}

std::vector<AnswerRecord> SqliteStore::answers(const std::string& attempt_id) {
  std::vector<AnswerRecord> result;
  // Unlike each_answer, this holds all the attempt's answers in memory before returning.
  for (const auto& row :
       db_.run(named_query(sql::sqlite_store_queries, "attempt_answers"), {attempt_id})) {
    AnswerRecord r;
    r.position = static_cast<int>(integer_of(row[0]));
    r.prompt = text_of(row[1]);
    if (!std::holds_alternative<std::nullptr_t>(row[2])) r.chosen = text_of(row[2]);
    r.correct = text_of(row[3]);
    r.is_correct = integer_of(row[4]) == 1;
    r.shown_position = static_cast<int>(integer_of(row[5]));
    // Reads back the JSON that save wrote with options_json.
    r.options_shown = options_from_json(text_of(row[6]));
    result.push_back(std::move(r));
  }
  return result;
}

void SqliteStore::each_aggregate(const std::string& sql,
                                 const std::vector<std::optional<std::string>>& parameters,
                                 const std::function<void(const TextRow&)>& each_row) {
  // An absent parameter is bound as null and still takes its place, so those after it keep their
  // numbers.
  std::vector<SqliteDb::Value> values;
  for (const auto& p : parameters) {
    if (p) {
      values.emplace_back(*p);
    } else {
      values.emplace_back(nullptr);
    }
  }
  db_.each(sql, values, [&](const SqliteDb::Row& row) {
    TextRow texts;
    for (const auto& value : row) {
      if (std::holds_alternative<std::nullptr_t>(value)) {
        texts.emplace_back();
      } else {
        // Integers become decimal text here, 42 giving "42"; reals already arrive as text from
        // SqliteDb.
        texts.emplace_back(text_of(value));
      }
    }
    each_row(texts);
  });
}
