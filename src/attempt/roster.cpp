/*
 * Turns an organisation's CSV text into a checked list of candidates. CsvReader hands out one
 * record at a time and keeps the line count; read_roster takes the first record as the header,
 * finds its columns by name, then tidies, checks and adds each row that isn't blank. The first
 * fault ends the reading with a RosterError, so a caller gets the whole roster or none of it.
 */
#include "attempt/roster.h"

#include <algorithm>
#include <set>

#include "attempt/candidate_name.h"
#include "text/utf8.h"  // trim_blanks

namespace {

using Record = std::vector<std::string>;

// Reads one record at a time, RFC 4180 with LF line ends allowed, counting
// lines so that a fault names where it is.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}

  bool at_end() const { return at_ >= text_.size(); }
  int line() const { return line_; }

  // Returns at least one field: an empty line gives a single empty one, which is_blank then
  // recognises. A last record without a line end is returned as well.
  Record next() {
    Record fields(1);
    bool quoted = false;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      // Inside quotes commas and line ends are data, and a doubled quote stands for one: "a ""b"""
      // reads as a "b".
      if (quoted) {
        if (c != '"') {
          if (c == '\n') ++line_;
          fields.back() += c;
        } else if (at_ < text_.size() && text_[at_] == '"') {
          fields.back() += '"';
          ++at_;
        } else {
          quoted = false;
        }
      } else if (c == '"' && fields.back().empty()) {
        quoted = true;
      } else if (c == ',') {
        if (fields.size() >= kMaxFields) fault("has more than 1000 columns");
        fields.emplace_back();
      } else if (c == '\n' || (c == '\r' && at_ < text_.size() && text_[at_] == '\n')) {
        if (c == '\r') ++at_;
        ++line_;
        return fields;
      } else {
        fields.back() += c;
      }
    }
    if (quoted) fault("a quoted field is not closed");
    return fields;
  }

  [[noreturn]] void fault(const std::string& why) const {
    throw RosterError("line " + std::to_string(line_) + ": " + why);
  }

 private:
  static constexpr std::size_t kMaxFields = 1000;
  std::string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
};

bool is_blank(const Record& record) {
  return std::all_of(record.begin(), record.end(),
                     [](const std::string& field) { return trim_blanks(field).empty(); });
}

std::optional<std::size_t> column(const Record& header, std::string_view name) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (trim_blanks(header[i]) == name) return i;
  }
  return std::nullopt;
}

// The cell tidied as a name is; empty when the row is short of it.
std::string cell(const Record& record, std::size_t at) {
  return at < record.size() ? tidied_name(record[at]) : std::string();
}

}  // namespace

std::vector<RosterEntry> read_roster(std::string_view csv) {
  if (csv.size() > kMaxRosterBytes) {
    throw RosterError("is larger than " + std::to_string(kMaxRosterBytes / (1024 * 1024)) + " MiB");
  }
  // Left in place, the mark would become part of the first heading, and a leading "candidate"
  // column would not be found.
  if (csv.starts_with("\xEF\xBB\xBF")) csv.remove_prefix(3);
  CsvReader reader(csv);
  const int header_line = reader.line();
  const Record header = reader.next();
  const auto name_at = column(header, "candidate");
  if (!name_at) {
    throw RosterError("line " + std::to_string(header_line) +
                      ": the header row needs a 'candidate' column");
  }
  const auto id_at = column(header, "candidate_id");
  std::vector<RosterEntry> roster;
  std::set<std::string> listed;
  while (!reader.at_end()) {
    const int line = reader.line();
    const Record record = reader.next();
    // Skipped before the limit is tested, so blank rows don't count towards it.
    if (is_blank(record)) continue;
    if (roster.size() == kMaxRosterCandidates) {
      reader.fault("the roster lists more than " + std::to_string(kMaxRosterCandidates) +
                   " candidates");
    }
    RosterEntry entry{cell(record, *name_at), std::nullopt};
    // Also catches a row too short to have the name column: cell gives an empty name, which is
    // refused as blank.
    if (const auto fault = person_name_fault(entry.candidate)) {
      throw RosterError("line " + std::to_string(line) + ": the candidate's name " + *fault);
    }
    if (id_at && !cell(record, *id_at).empty()) {
      entry.candidate_id = cell(record, *id_at);
      if (const auto fault = person_name_fault(*entry.candidate_id)) {
        throw RosterError("line " + std::to_string(line) + ": the candidate id " + *fault);
      }
    }
    // Two people of one name pass if their ids differ. The key refers into entry, so it must not
    // be used after the move below.
    const std::string& key = entry.candidate_id ? *entry.candidate_id : entry.candidate;
    if (!listed.insert(key).second) {
      throw RosterError("line " + std::to_string(line) + ": " + key +
                        " is listed twice (give each candidate of one name a candidate_id)");
    }
    roster.push_back(std::move(entry));
  }
  if (roster.empty()) throw RosterError("lists no candidate");
  return roster;
}
