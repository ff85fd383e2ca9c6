#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The desk's journal of a sitting of an exam published on a server: what
// the desk sent or has still to send, in order, one JSON line per call, in
// a file of the user's own ($XDG_STATE_HOME/quiz/server-sittings/ID.jsonl).
// Should the server be out of reach, or the desk stop, nothing is lost:
// the calls are sent again, in order, when it answers (the server takes a
// choice sent twice once, and a submit twice as one).
class ServerJournal {
 public:
  // The sitting's first line: whose it is and where it is kept.
  struct Heading {
    std::string target, exam, attempt_id, candidate;
  };
  struct Call {
    std::string function;
    nlohmann::json arguments;
  };
  // A sitting's journal as read back, its lines checked.
  struct Read {
    Heading heading;
    std::vector<Call> calls;
  };

  // A journal's text as this program writes them, in the file named
  // file_stem.jsonl; nothing for any other (a last line cut short by a
  // crash is the call never sent, and left out).
  static std::optional<Read> parse(std::string_view text, std::string_view file_stem);

  // Begins the journal of a new sitting; throws std::runtime_error.
  static ServerJournal begin(const Heading& heading);
  explicit ServerJournal(std::string path) : path_(std::move(path)) {}

  // Appends a call, durable when it returns; throws std::runtime_error.
  void append(const Call& call) const;
  // The sitting is over on the server: the journal goes.
  void remove() const;
  const std::string& path() const { return path_; }

  // The journals this desk holds for the target's exam (every exam's
  // without one), oldest first; a file that is not a journal as written
  // (edited by hand, cut short) is left where it is, and named on standard
  // error once.
  static std::vector<std::pair<ServerJournal, Read>> left(const std::string& target,
                                                          const std::optional<std::string>& exam);

 private:
  std::string path_;
};
