#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "attempt/pass_mark.h"
#include "exam/exam_description.h"
#include "exam/order.h"
#include "questions/bank_format.h"

// What the command line (and the configuration files) ask of one run.
// The standard screens, or the exam screens: a choice kept as the answer, a
// review before submitting, the time in view, keys for everyone.
enum class Screens { kStandard, kExam };

struct Options {
  bool help = false;
  bool read_aloud = false;  // the exam spoken, and answered by keys
  std::optional<int> zoom;  // percent, 100 to 400
  bool version = false;
  bool errors_in_window = false;         // an error that ends the program shown in a dialog too
  std::optional<std::string> record;     // where attempts go
  std::optional<std::string> candidate;  // the test-taker's name
  std::optional<std::string> export_results;  // a store to write out as CSV
  std::optional<std::string> export_answers;  // a store whose answers to write out as CSV
  std::optional<std::string> report;          // a store to write the item analysis of
  std::optional<std::string> output;          // the report's file (.json: figures as JSON)
  std::optional<std::string> init_store;      // a store to create the schema in
  std::optional<std::string> publish;         // a server to publish the exam file's exam on
  bool clear_access_code = false;             // republished without its access code
  std::optional<std::string> list_exams;      // a server whose published exams to list
  std::optional<std::string> exam_name;       // a published exam, sat from the --record server
  bool send_spooled = false;                  // send what waits for --record, and exit
  std::optional<std::string> desk;            // this desk's name in the room (its host's)
  std::optional<std::string> room;            // a server whose exam room to show
  bool once = false;                          // the room once, as CSV
  std::optional<std::string> grant_time;      // a server to grant extra time on
  std::optional<std::string> release;         // a server to release a sitting on
  std::optional<std::string> end_sitting;     // a server to end a sitting on
  std::optional<std::string> lift_lockout;    // a server to let an exam's begins in again on
  std::optional<std::string> attempt;         // the sitting to release or end
  std::optional<std::string> tickets;         // a server to issue an exam's tickets on
  std::optional<std::string> candidates;      // the roster (CSV) tickets are issued to
  bool reissue = false;                       // a candidate's ticket replaced by a new one
  std::optional<std::string> ticket_states;   // a server whose tickets' states to list
  std::optional<std::string> candidate_id;    // a roster's candidate, by their id
  std::optional<int> minutes;                 // extra time granted, 1 to 1440
  std::optional<std::string> reason;          // why, kept with what the room did
  std::optional<int> time_limit;              // minutes, 1 to 600
  std::optional<bool> kiosk;            // the desk locked to the exam, candidate after candidate
  std::optional<int> kiosk_next_after;  // seconds the result stays, 10 to 3600
  // The SHA-256 (hex) of the invigilator's code that ends a kiosk: the
  // machine's file alone may hold it.
  std::optional<std::string> kiosk_exit_code_sha256;
  std::optional<std::string> certificate;  // a folder for completion certificates
  std::optional<std::string> bank;         // a question bank file
  std::optional<BankFormat> bank_format;   // its format, when given or told by its name
  bool bank_format_from_name = false;      // told by the name, not given
  std::optional<BankFormat> export_bank;   // write the bank in use in this format, and exit
  std::optional<bool> skip_unsupported;    // leave out questions the exam cannot show
  std::optional<Shuffle> shuffle;          // what each attempt shuffles
  std::optional<int> draw;                 // questions drawn for each attempt
  std::optional<std::uint64_t> seed;       // replays an attempt's order
  std::optional<PassMark> pass_mark;       // the percentage that passes
  std::optional<std::string> exam;  // the exam file, whose keys come after the command line's
  std::optional<Screens> screens;   // none: exam screens with an exam file, else standard
  ExamDescription described;        // what the exam file says of its exam
  // Where each key a file gave was set: "FILE:LINE", so that an error can
  // name the setting as well as the value.
  std::map<std::string, std::string> set_in;
};

// A command line the program cannot act on; what() is one line naming the fault.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One option: the command line, the configuration files, --help and the
// manual page all come from this table, so adding an option is adding a row.
struct OptionRow {
  std::string_view name;  // the long option, and the file's key
  const char* argument;   // its value's name in --help, or nullptr for none
  bool in_files;          // may be set in a configuration file
  const char* help;       // --help's text; '\n' starts a continuation line
  // Checks the value and sets it; returns what is wrong with it otherwise,
  // to follow the option's name ("needs ..." or ": the name is blank").
  std::optional<std::string> (*set)(Options& options, const std::string& value);
  bool (*is_set)(const Options& options);
};
std::span<const OptionRow> option_table();
const OptionRow* find_option(std::string_view name);

// Parses GNU-style long options (also "--name=value"); throws UsageError.
Options parse_options(const std::vector<std::string>& args);

// After the configuration files: checks what the options ask together
// (a draw no larger than the bank, say); throws UsageError.
void check_against_bank(const Options& options, std::size_t bank_size);

// Before a published exam is sat: a PostgreSQL --record, and none of the
// rules that are the published exam's own; throws UsageError.
void check_exam_name(const Options& options);

// The exam's name: its exam file's title, or the standard one.
std::string exam_title(const Options& options);

// The screens this run shows: as given, else the exam screens for an exam
// file's exam and the standard ones otherwise.
Screens screens_in_use(const Options& options);

// " (set in FILE:LINE)" for a key a file gave; nothing for the command line's.
std::string where_set(const Options& options, const std::string& key);

// Whether this run is an exam of its own (an exam file, a bank, a time
// limit, a certificate, a pass mark or a draw), whose intro then tells the
// attempt as it is rather than the standard intro's promises.
bool is_own_exam(const Options& options);

// Whole minutes from 1 to 600, written in plain digits; nothing otherwise.
std::optional<int> time_limit_minutes(const std::string& value);

// The text --help prints.
std::string usage_text();
