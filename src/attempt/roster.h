#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The candidates an exam's tickets are issued to, as an organisation's
// spreadsheet exports them: CSV with a header row naming a `candidate`
// column and, if it has ids, a `candidate_id` one (other columns are left
// alone). Quoted fields, CRLF or LF line ends and a byte-order mark are read
// as spreadsheets write them.
struct RosterEntry {
  std::string candidate;
  std::optional<std::string> candidate_id;

  bool operator==(const RosterEntry&) const = default;
};

// What the roster cannot give: what() is "line N: why" (or "why").
class RosterError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A roster is a room's list, not a register of a nation.
inline constexpr std::size_t kMaxRosterBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxRosterCandidates = 100000;

// Names are tidied and held to a person's name's rules; a candidate listed
// twice (by id, else by name) is refused. Throws RosterError.
std::vector<RosterEntry> read_roster(std::string_view csv);
