/*
 * Keeps unsent attempts and the journal of running sittings in one SQLite file, which each
 * operation opens anew, so no connection outlives a call. Attempts go in through add under a
 * target's key, come back through pending, and leave by remove or set_aside. A sitting runs from
 * begin_sitting through write_progress to end_sitting, and unfinished hands back one left midway.
 * The sitting lock is claimed when a sitting begins or is found and let go when it ends. Callers
 * get the keys from spool_keys.
 */
#include "records/spool.h"

#include <libpq-fe.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>

#include "attempt/attempt_json.h"
#include "files/state_folder.h"
#include "records/named_query.h"
#include "records/sitting_lock.h"
#include "records/sqlite_db.h"
#include "records/sqlite_store.h"
#include "records_sql.h"

namespace {

namespace fs = std::filesystem;

// Whose sitting a skeleton is; nothing for one that cannot be read.
std::optional<std::string> candidate_of(const std::string& skeleton) {
  // With exceptions off, text that is not JSON parses to a discarded value, which is no object and
  // so ends as nullopt.
  const auto parsed = nlohmann::json::parse(skeleton, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("candidate") || !parsed["candidate"].is_string()) {
    return std::nullopt;
  }
  return parsed["candidate"].get<std::string>();
}

// Makes the folders that are missing, readable by this user alone; folders
// already there are left as they are.
void make_private_folders(const fs::path& folder) {
  if (folder.empty() || fs::is_directory(folder)) return;
  // Parents come first, since mkdir makes one level: with /a present, /a/b/c makes /a/b, then
  // /a/b/c. The empty parent of a relative path ends the recursion.
  make_private_folders(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw StoreError(StoreFailure::kUnavailable,
                     folder.string() + ": cannot create the folder: " + std::strerror(errno));
  }
}

}  // namespace

std::unique_ptr<SqliteDb> open_spool(const std::string& path) {
  // Without SQLITE_OPEN_CREATE a missing file is an error, so add and begin_sitting create it
  // first, with private permissions.
  auto db = std::make_unique<SqliteDb>(path, SQLITE_OPEN_READWRITE);
  db->run(named_query(sql::sqlite_connection_queries, "synchronous_full"));
  db->run_script(sql::sqlite_spool);
  return db;
}

Spool::Spool(std::string path) : path_(std::move(path)) {}

std::string Spool::default_path() {
  return (state_folder() / "spool.sqlite").string();
}

void Spool::add(const std::string& key, const Attempt& attempt) {
  make_private_folders(fs::path(path_).parent_path());
  create_private_file(path_);
  const auto db = open_spool(path_);
  SqliteDb::Transaction transaction(*db);
  db->run(named_query(sql::sqlite_spool_queries, "keep_pending"),
          {key, attempt.id, attempt_to_json(attempt)});
  transaction.commit();
}

std::vector<Spool::Entry> Spool::pending(const SpoolKeys& keys) {
  std::error_code error;
  // A path that cannot be examined counts as no spool: the error is dropped and exists gives
  // false.
  if (!fs::exists(path_, error)) return {};
  const auto db = open_spool(path_);
  std::vector<Entry> entries;
  for (const auto& row : db->run(named_query(sql::sqlite_spool_queries, "pending_of_targets"),
                                 {keys.current, keys.earlier})) {
    Entry entry{integer_of(row[0]), text_of(row[1]), std::nullopt, {}};
    // A text that cannot be read becomes the entry's fault instead of ending the loop; its seq is
    // still there for set_aside.
    try {
      entry.attempt = attempt_from_json(text_of(row[2]));
    } catch (const std::exception& e) {
      entry.fault = e.what();
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

void Spool::remove(long long seq) {
  open_spool(path_)->run(named_query(sql::sqlite_spool_queries, "remove_pending"), {seq});
}

void Spool::set_aside(long long seq, const std::string& reason) {
  const auto db = open_spool(path_);
  // Copy and removal commit together, so a failure between them leaves the entry pending, neither
  // lost nor in both places.
  SqliteDb::Transaction transaction(*db);
  db->run(named_query(sql::sqlite_spool_queries, "set_aside_pending"), {reason, seq});
  db->run(named_query(sql::sqlite_spool_queries, "remove_pending"), {seq});
  transaction.commit();
}

void Spool::begin_sitting(const std::string& key, const std::string& attempt_id,
                          const std::string& skeleton, const std::string& progress) {
  make_private_folders(fs::path(path_).parent_path());
  create_private_file(path_);
  // Claimed before the row is written: the other way round, another process could find the row
  // with its lock still free and take the sitting up.
  sitting_lock::claim(fs::path(path_).parent_path().string(), attempt_id);
  open_spool(path_)->run(named_query(sql::sqlite_spool_queries, "begin_sitting"),
                         {attempt_id, key, skeleton, progress});
}

void Spool::write_progress(const std::string& attempt_id, const std::string& progress) {
  // Opened anew, as every use of the spool is (a file replaced meanwhile is
  // seen), but without the schema statements: the sitting's start made them.
  SqliteDb db(path_, SQLITE_OPEN_READWRITE);
  db.run(named_query(sql::sqlite_connection_queries, "synchronous_full"));
  db.run(named_query(sql::sqlite_spool_queries, "write_progress"), {progress, attempt_id});
  // An update that matches no row is a success to SQLite; only the count shows that the sitting's
  // row is missing.
  if (db.changes() != 1) {
    throw StoreError(StoreFailure::kUnavailable, path_ + ": the sitting's journal is gone");
  }
}

std::optional<Spool::Sitting> Spool::unfinished(const SpoolKeys& keys,
                                                const std::optional<std::string>& candidate) {
  std::error_code error;
  if (!fs::exists(path_, error)) return std::nullopt;
  const auto spool = open_spool(path_);
  const auto ids = spool->run(named_query(sql::sqlite_spool_queries, "sittings_of_targets"),
                              {keys.current, keys.earlier});
  const std::string folder = fs::path(path_).parent_path().string();
  for (const auto& id : ids) {
    // A skeleton that names no readable candidate matches nobody here; with no candidate asked
    // for, it is not parsed at all.
    if (candidate && candidate_of(text_of(id[1])) != *candidate) continue;
    // A sitting whose process still runs it (another window) is not left.
    if (!sitting_lock::claim(folder, text_of(id[0]))) continue;
    // Read once claimed: its process may have kept it and gone meanwhile.
    const auto rows = spool->run(named_query(sql::sqlite_spool_queries, "sitting"), {id[0]});
    if (!rows.empty())
      return Sitting{text_of(rows[0][0]), text_of(rows[0][1]), text_of(rows[0][2])};
    // The row went between the two queries, so the lock just claimed is let go and the search
    // moves on.
    sitting_lock::release(folder, text_of(id[0]));
  }
  return std::nullopt;
}

void Spool::end_sitting(const std::string& attempt_id) {
  std::error_code error;
  if (!fs::exists(path_, error)) return;
  // The row goes before the lock: released first, the sitting could be claimed by another process
  // while still listed.
  open_spool(path_)->run(named_query(sql::sqlite_spool_queries, "end_sitting"), {attempt_id});
  sitting_lock::release(fs::path(path_).parent_path().string(), attempt_id);
}

namespace {

// A server by what libpq would connect to: the target's own settings, else
// the environment's and libpq's defaults.
std::string server_identity(const std::string& target) {
  PQconninfoOption* given = PQconninfoParse(target.c_str(), nullptr);
  if (given == nullptr) return target;
  PQconninfoOption* defaults = PQconndefaults();
  const auto value = [&](const char* keyword) -> std::string {
    // The target's own settings win over the defaults, and an empty value counts as unset.
    for (const auto* options : {given, defaults}) {
      for (const PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o) {
        if (std::string_view(o->keyword) == keyword && o->val != nullptr && *o->val != '\0') {
          return o->val;
        }
      }
    }
    return {};
  };
  const std::string user = value("user");
  // libpq falls back to the user's name for the database: user=ann with no database set anywhere
  // gives dbname=ann.
  const std::string database = value("dbname").empty() ? user : value("dbname");
  // Settings such as the password stay out, so changing one leaves the key the same.
  std::string key = "postgresql host=" + value("host") + " hostaddr=" + value("hostaddr") +
                    " port=" + value("port") + " dbname=" + database + " user=" + user;
  if (const std::string service = value("service"); !service.empty()) key += " service=" + service;
  PQconninfoFree(given);
  PQconninfoFree(defaults);
  return key;
}

}  // namespace

SpoolKeys spool_keys(const std::string& target) {
  if (target_kind(target) == TargetKind::kPostgres) return {server_identity(target), target};
  std::error_code error;
  const fs::path absolute = fs::absolute(target, error);
  if (error) return {target, target};
  // The earlier form resolves links in the folder but not the file's own. If /data/r.db links to
  // /vol/x.db, earlier is /data/r.db and current /vol/x.db; while the file does not exist,
  // canonical fails and both are /data/r.db.
  const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
  const std::string earlier = error ? absolute.string() : (folder / absolute.filename()).string();
  const fs::path real = fs::canonical(absolute, error);
  return {error ? earlier : real.string(), earlier};
}
