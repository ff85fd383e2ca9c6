#pragma once

#include <optional>
#include <string>
#include <vector>

#include "records/attempt.h"

// Attempts that their store could not take yet, kept on this computer in a
// SQLite file ($XDG_STATE_HOME/quiz/spool.sqlite, by default under
// ~/.local/state) until a later start with the same target sends them.
class Spool {
 public:
  explicit Spool(std::string path);

  // Where the spool lives for this user, from the environment.
  static std::string default_path();

  // Keeps the attempt for target; throws StoreError if it cannot.
  void add(const std::string& target_key, const Attempt& attempt);

  struct Entry {
    long long seq;
    Attempt attempt;
  };
  // What waits for target, oldest first (nothing if there is no spool file).
  std::vector<Entry> pending(const std::string& target_key);
  void remove(long long seq);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The key a target is spooled under: a SQLite file by its absolute path, so
// the same file named from another folder is the same target; a server by
// the target as given (it holds no password: such targets are refused).
std::string spool_key(const std::string& target);
