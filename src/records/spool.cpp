#include "records/spool.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "records/attempt_json.h"
#include "records/sqlite_db.h"
#include "records/sqlite_store.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS pending ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " target TEXT NOT NULL,"
    " attempt_id TEXT NOT NULL UNIQUE,"
    " attempt TEXT NOT NULL)";

std::unique_ptr<SqliteDb> open_spool(const std::string& path) {
  auto db = std::make_unique<SqliteDb>(path, SQLITE_OPEN_READWRITE);
  db->run("PRAGMA synchronous = FULL");
  db->run(kSchema);
  return db;
}

// Makes the folders that are missing, readable by this user alone; folders
// already there are left as they are.
void make_private_folders(const fs::path& folder) {
  if (folder.empty() || fs::is_directory(folder)) return;
  make_private_folders(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw StoreError(StoreFailure::kUnavailable,
                     folder.string() + ": cannot create the folder: " + std::strerror(errno));
  }
}

}  // namespace

Spool::Spool(std::string path) : path_(std::move(path)) {}

std::string Spool::default_path() {
  fs::path state;
  const char* xdg = std::getenv("XDG_STATE_HOME");
  if (xdg != nullptr && fs::path(xdg).is_absolute()) {
    state = xdg;
  } else {
    const char* home = std::getenv("HOME");
    state = fs::path(home != nullptr ? home : "/") / ".local" / "state";
  }
  return (state / "quiz" / "spool.sqlite").string();
}

void Spool::add(const std::string& target_key, const Attempt& attempt) {
  make_private_folders(fs::path(path_).parent_path());
  create_private_file(path_);
  const auto db = open_spool(path_);
  SqliteDb::Transaction transaction(*db);
  db->run("INSERT OR IGNORE INTO pending (target, attempt_id, attempt) VALUES (?, ?, ?)",
          {target_key, attempt.id, attempt_to_json(attempt)});
  transaction.commit();
}

std::vector<Spool::Entry> Spool::pending(const std::string& target_key) {
  std::error_code error;
  if (!fs::exists(path_, error)) return {};
  const auto db = open_spool(path_);
  std::vector<Entry> entries;
  for (const auto& row :
       db->run("SELECT seq, attempt FROM pending WHERE target = ? ORDER BY seq", {target_key})) {
    entries.push_back({integer_of(row[0]), attempt_from_json(text_of(row[1]))});
  }
  return entries;
}

void Spool::remove(long long seq) {
  open_spool(path_)->run("DELETE FROM pending WHERE seq = ?", {seq});
}

std::string spool_key(const std::string& target) {
  if (target_kind(target) == TargetKind::kPostgres) return target;
  std::error_code error;
  const fs::path absolute = fs::absolute(target, error);
  if (error) return target;
  const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
  return error ? absolute.string() : (folder / absolute.filename()).string();
}
