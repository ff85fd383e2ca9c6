#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "attempt/attempt.h"
#include "exam/exam_description.h"
#include "modules/load_module.h"
#include "questions/question.h"
#include "records/publish_outcome.h"
#include "records/result_lines.h"

struct quiz_recorder;
struct quiz_exam_server;

// The program's side of the records module: loaded on first use, from the
// program's own folder (a build tree) or from the installed module folder.
namespace records {

// A store that cannot work, or a module that cannot be loaded: exit status 1.
using Refused = modules::Refused;

// The desk's journal of a sitting could not be written or read.
class JournalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A sitting left unfinished: the attempt as it would end with no answers,
// and how far it got (JSON, as exam/sitting_journal writes them).
struct UnfinishedSitting {
  std::string skeleton, progress;
};

// Keeps the attempts of one target for one run of the program.
class Recorder {
 public:
  // Throws Refused for a target that, as written, can never work; the store
  // itself is asked by check_store.
  Recorder(const std::string& target, void (*warn)(const char* warning, void* context),
           void* context);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // As at start-up: throws Refused for a store that can never work; one that
  // cannot be reached now is reported through warn, and false.
  bool check_store();
  // How many finished attempts the candidate has of the exam in the store;
  // nothing when it cannot be reached now. Throws Refused.
  std::optional<long long> finished_attempts(const std::string& candidate, const std::string& exam);
  int send_spooled();
  // How many attempts wait in the spool for the target; -1 when it cannot be read.
  int spooled();
  // The line for the result screen when the attempt went to the spool (or
  // could not be kept at all), else nothing.
  std::optional<std::string> keep(const Attempt& attempt);

  // The sitting's journal, beside the spool; each throws JournalError.
  void begin_sitting(const std::string& attempt_id, const std::string& skeleton,
                     const std::string& progress);
  void write_progress(const std::string& attempt_id, const std::string& progress);
  // candidate: that candidate's sittings alone (another's is never offered).
  // ask_store false: whether its attempt was kept is asked of the spool alone.
  std::optional<UnfinishedSitting> unfinished_sitting(
      const std::optional<std::string>& candidate = std::nullopt, bool ask_store = true);
  void end_sitting(const std::string& attempt_id);

 private:
  quiz_recorder* recorder_ = nullptr;
};

// Writes the store's attempts (or every answer) as CSV through write, chunk
// by chunk as they are read; false when write refused a chunk (its output
// failed). Throws Refused for a store that cannot be read.
enum class Export { kAttempts, kAnswers };
bool export_csv(const std::string& target, Export what,
                const std::function<bool(std::string_view chunk)>& write);
// The item-analysis report of the store (of one bank, when given) as HTML
// or JSON, through write; false when write refused it. Throws Refused.
enum class ReportFormat { kHtml, kJson };
bool write_report(const std::string& target, std::optional<std::span<const Question>> bank,
                  ReportFormat format, const std::function<bool(std::string_view chunk)>& write);
void init_store(const std::string& target);
// --publish: the exam as JSON (published_exams' columns, access_code in
// clear, clear_access_code); what it did. Throws Refused.
PublishOutcome publish_exam(const std::string& target, const std::string& exam_json);
// --exams: the published exams as CSV through write; false when write
// refused a chunk. Throws Refused.
bool list_exams(const std::string& target,
                const std::function<bool(std::string_view chunk)>& write);

// --room: the room's sittings through write, as CSV or as a JSON array;
// false when write refused a chunk. Throws Refused.
enum class RoomFormat { kCsv, kJson };
bool room_sittings(const std::string& target, RoomFormat format,
                   const std::function<bool(std::string_view chunk)>& write);

// --tickets: a ticket for each candidate of the roster (a JSON list of
// {"candidate", "candidate_id"}), as CSV through write; without a roster
// (--ticket-states), where each ticket of the exam stands. False when write
// refused a chunk. Throws Refused.
bool tickets(const std::string& target, const std::string& exam_name,
             const std::optional<std::string>& roster_json, bool reissue,
             const std::function<bool(std::string_view chunk)>& write);

// A line to the exam server (a desk's or the invigilator's); one call at a time.
class ExamServer {
 public:
  // Throws Refused for a target that is no PostgreSQL server's.
  explicit ExamServer(const std::string& target);
  ~ExamServer();
  ExamServer(const ExamServer&) = delete;
  ExamServer& operator=(const ExamServer&) = delete;

  enum class Outcome { kDone, kUnreachable, kRefused };
  struct Reply {
    Outcome outcome;
    std::string text;  // the reply's JSON when done, else why not, in a line
  };
  // One of the desks' functions ("exam", "begin", "choice", "sitting",
  // "submit", "heartbeat") or the invigilator's ("grant", "release", "end")
  // with its arguments (texts and nulls); connects as needed. Throws
  // Refused for a server that can never work (no such role, no grant).
  Reply call(const std::string& function, const nlohmann::json& arguments);
  // Closes the connection until the next call.
  void hang_up();

 private:
  quiz_exam_server* server_ = nullptr;
};
// SHA-256 of the bank's canonical text: its identity in the records.
std::string bank_identity(std::span<const Question> questions);
// SHA-256 of text, in lower-case hex.
std::string sha256_hex_of(const std::string& text);
// SHA-256 of what an exam file sets with its bank's identity: the exam's id.
std::string exam_identity(const ExamDescription& exam, const std::string& bank_identity);

}  // namespace records
