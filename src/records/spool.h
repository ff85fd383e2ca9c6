#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attempt/attempt.h"
#include "records/sqlite_db.h"

// The two keys a store's spooled attempts may lie under (the same twice
// where the store has one).
struct SpoolKeys {
  std::string current;
  std::string earlier;
};

// Attempts that their store could not take yet, kept on this computer in a
// SQLite file ($XDG_STATE_HOME/quiz/spool.sqlite, by default under
// ~/.local/state) until a later start with the same store sends them. One
// that cannot be read, or that the store refuses for good, is set aside in
// the same file, kept for a person to look at, and never blocks the rest.
class Spool {
 public:
  explicit Spool(std::string path);

  // Where the spool lives for this user, from the environment.
  static std::string default_path();

  // Keeps the attempt for the store named by key; throws StoreError if it cannot.
  void add(const std::string& key, const Attempt& attempt);

  struct Entry {
    long long seq;
    std::string attempt_id;
    std::optional<Attempt> attempt;  // none when the kept text cannot be read
    std::string fault;               // why not, then
  };
  // What waits under either key, oldest first (nothing if there is no spool file).
  std::vector<Entry> pending(const SpoolKeys& keys);
  void remove(long long seq);
  // Moves the entry out of the way, with the reason; it stays in the file.
  void set_aside(long long seq, const std::string& reason);

  // The journal of sittings under way, in the same file: each write is
  // durable (synchronous FULL) before it returns; throws StoreError.
  void begin_sitting(const std::string& key, const std::string& attempt_id,
                     const std::string& skeleton, const std::string& progress);
  void write_progress(const std::string& attempt_id, const std::string& progress);
  struct Sitting {
    std::string attempt_id, skeleton, progress;
    bool operator==(const Sitting&) const = default;
  };
  // The sitting last written under either key that was left unfinished,
  // if one was: never one whose process still runs it. The sitting found,
  // and one begun, is this process's until it ends (end_sitting).
  // With a candidate, that candidate's sittings alone.
  std::optional<Sitting> unfinished(const SpoolKeys& keys,
                                    const std::optional<std::string>& candidate = std::nullopt);
  void end_sitting(const std::string& attempt_id);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The connection every use of the spool file at path goes through (made if
// missing): each write durable when it returns (synchronous FULL).
std::unique_ptr<SqliteDb> open_spool(const std::string& path);

// The keys a target's attempts are spooled under: the current, the store's
// identity, so the same store named another way is the same store (a SQLite
// file by its real path; a server by host, port, database and user, with the
// defaults libpq would use), and the form earlier releases used.
SpoolKeys spool_keys(const std::string& target);
