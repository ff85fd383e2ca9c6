/*
 * Wraps the C functions of a module loaded at run time in C++ types, turning result codes into
 * return values and exceptions. A call goes through module(), which resolves the functions on
 * first use; texts come back as char* outputs that take() copies and frees. Exports and listings
 * flow the other way: the module hands chunks to forward(), which passes them to the caller's
 * writer. In the functions that take a writer, a failure with an error text throws Refused and one
 * without it returns false. Recorder and ExamServer each own one handle from constructor to
 * destructor.
 */
#include "records_module/records_client.h"

#include <memory>

#include "attempt/attempt_json.h"
#include "exam/exam_identity.h"
#include "modules/load_module.h"
#include "questions/bank_formats.h"
#include "questions/bank_identity.h"
#include "records_module/records_module.h"

namespace records {
namespace {

// The module's functions, resolved once.
struct Module {
  // decltype reads the type from the module's header without using the function, so the program
  // needs no link to it, and a changed signature is noticed when the calls below are compiled.
  decltype(&quiz_recorder_open) recorder_open;
  decltype(&quiz_recorder_check_store) recorder_check_store;
  decltype(&quiz_recorder_finished_attempts) recorder_finished_attempts;
  decltype(&quiz_recorder_send_spooled) recorder_send_spooled;
  decltype(&quiz_recorder_spooled) recorder_spooled;
  decltype(&quiz_recorder_keep) recorder_keep;
  decltype(&quiz_recorder_close) recorder_close;
  decltype(&quiz_recorder_begin_sitting) begin_sitting;
  decltype(&quiz_recorder_write_progress) write_progress;
  decltype(&quiz_recorder_unfinished_sitting) unfinished_sitting;
  decltype(&quiz_recorder_end_sitting) end_sitting;
  decltype(&quiz_records_export_csv) export_csv;
  decltype(&quiz_records_report) report;
  decltype(&quiz_records_init_store) init_store;
  decltype(&quiz_records_sha256_hex) sha256_hex;
  decltype(&quiz_records_publish) publish;
  decltype(&quiz_records_list_exams) list_exams;
  decltype(&quiz_exam_server_open) server_open;
  decltype(&quiz_exam_server_call) server_call;
  decltype(&quiz_exam_server_close) server_close;
  decltype(&quiz_exam_server_hang_up) server_hang_up;
  decltype(&quiz_records_room) room;
  decltype(&quiz_records_tickets) tickets;
  // Must be the module's own release function: take() relies on it for texts the module allocated.
  decltype(&quiz_records_free) free;
};

// The static is initialised once even when several threads arrive together. If loading or
// resolving throws, it stays uninitialised and the next call tries again, so whichever wrapper
// runs first is the one that meets a missing module.
const Module& module() {
  static const Module loaded = [] {
    void* handle = modules::load(QUIZ_RECORDS_MODULE);
    const auto resolve = [handle](const char* name) { return modules::symbol(handle, name); };
    Module m{};
    // The cast accepts whatever address it is given: nothing checks that the symbol's name belongs
    // to the field. Change the field, its decltype and this string together, or a call goes out
    // with the wrong signature.
    m.recorder_open = reinterpret_cast<decltype(m.recorder_open)>(resolve("quiz_recorder_open"));
    m.recorder_check_store =
        reinterpret_cast<decltype(m.recorder_check_store)>(resolve("quiz_recorder_check_store"));
    m.recorder_finished_attempts = reinterpret_cast<decltype(m.recorder_finished_attempts)>(
        resolve("quiz_recorder_finished_attempts"));
    m.recorder_send_spooled =
        reinterpret_cast<decltype(m.recorder_send_spooled)>(resolve("quiz_recorder_send_spooled"));
    m.recorder_spooled =
        reinterpret_cast<decltype(m.recorder_spooled)>(resolve("quiz_recorder_spooled"));
    m.recorder_keep = reinterpret_cast<decltype(m.recorder_keep)>(resolve("quiz_recorder_keep"));
    m.recorder_close = reinterpret_cast<decltype(m.recorder_close)>(resolve("quiz_recorder_close"));
    m.begin_sitting =
        reinterpret_cast<decltype(m.begin_sitting)>(resolve("quiz_recorder_begin_sitting"));
    m.write_progress =
        reinterpret_cast<decltype(m.write_progress)>(resolve("quiz_recorder_write_progress"));
    m.unfinished_sitting = reinterpret_cast<decltype(m.unfinished_sitting)>(
        resolve("quiz_recorder_unfinished_sitting"));
    m.end_sitting = reinterpret_cast<decltype(m.end_sitting)>(resolve("quiz_recorder_end_sitting"));
    m.export_csv = reinterpret_cast<decltype(m.export_csv)>(resolve("quiz_records_export_csv"));
    m.report = reinterpret_cast<decltype(m.report)>(resolve("quiz_records_report"));
    m.init_store = reinterpret_cast<decltype(m.init_store)>(resolve("quiz_records_init_store"));
    m.sha256_hex = reinterpret_cast<decltype(m.sha256_hex)>(resolve("quiz_records_sha256_hex"));
    m.free = reinterpret_cast<decltype(m.free)>(resolve("quiz_records_free"));
    m.publish = reinterpret_cast<decltype(m.publish)>(resolve("quiz_records_publish"));
    m.list_exams = reinterpret_cast<decltype(m.list_exams)>(resolve("quiz_records_list_exams"));
    m.server_open = reinterpret_cast<decltype(m.server_open)>(resolve("quiz_exam_server_open"));
    m.server_call = reinterpret_cast<decltype(m.server_call)>(resolve("quiz_exam_server_call"));
    m.server_close = reinterpret_cast<decltype(m.server_close)>(resolve("quiz_exam_server_close"));
    m.server_hang_up =
        reinterpret_cast<decltype(m.server_hang_up)>(resolve("quiz_exam_server_hang_up"));
    m.room = reinterpret_cast<decltype(m.room)>(resolve("quiz_records_room"));
    m.tickets = reinterpret_cast<decltype(m.tickets)>(resolve("quiz_records_tickets"));
    return m;
  }();
  return loaded;
}

// What the module writes, chunk by chunk, to a writer of ours (context):
// nonzero when it refused a chunk.
int forward(const char* chunk, size_t length, void* context) {
  // The callers cast const away only to pass the writer through void*; it is put back here. The
  // pointer is to the caller's own function object, so it is good only while the module call
  // lasts.
  const auto& to = *static_cast<const std::function<bool(std::string_view)>*>(context);
  // The sense is turned round: a writer says true for success, the module expects 0.
  return to(std::string_view(chunk, length)) ? 0 : 1;
}

// A text the module made, copied and freed.
std::string take(char* text) {
  // A module may have a heap of its own, so its texts go back through its own free and not the
  // program's.
  return modules::take(text, module().free);
}

}  // namespace

Recorder::Recorder(const std::string& target, void (*warn)(const char*, void*), void* context) {
  char* error = nullptr;
  // The null spool path makes the module use its default spool. The store is not contacted yet;
  // warn and context are kept for later calls, so context must outlive the recorder.
  if (module().recorder_open(target.c_str(), nullptr, warn, context, &recorder_, &error) !=
      QUIZ_RECORDS_OK) {
    throw Refused(take(error));
  }
}

Recorder::~Recorder() {
  if (recorder_ != nullptr) module().recorder_close(recorder_);
}

bool Recorder::check_store() {
  char* error = nullptr;
  const int code = module().recorder_check_store(recorder_, &error);
  // Only an unusable store throws. A store that is merely down gives QUIZ_RECORDS_FAILED, with or
  // without an error text; that text is freed unread and the result is false.
  if (code == QUIZ_RECORDS_UNUSABLE) throw Refused(take(error));
  if (error != nullptr) take(error);
  return code == QUIZ_RECORDS_OK;
}

std::optional<long long> Recorder::finished_attempts(const std::string& candidate,
                                                     const std::string& exam) {
  char* error = nullptr;
  long long count = 0;
  const int code = module().recorder_finished_attempts(recorder_, candidate.c_str(), exam.c_str(),
                                                       &count, &error);
  if (code == QUIZ_RECORDS_UNUSABLE) throw Refused(take(error));
  if (error != nullptr) take(error);
  // count is still 0 here, and returning it would read as "no attempts yet"; nothing is returned
  // instead, so the caller can tell an unreachable store from a candidate with none.
  if (code != QUIZ_RECORDS_OK) return std::nullopt;
  return count;
}

int Recorder::send_spooled() {
  return module().recorder_send_spooled(recorder_);
}

int Recorder::spooled() {
  return module().recorder_spooled(recorder_);
}

std::optional<std::string> Recorder::keep(const Attempt& attempt) {
  // The temporary JSON string lives to the end of this statement, which covers the call; a pointer
  // stored from it would not.
  char* line = module().recorder_keep(recorder_, attempt_to_json(attempt).c_str());
  if (line == nullptr) return std::nullopt;
  return take(line);
}

void Recorder::begin_sitting(const std::string& attempt_id, const std::string& skeleton,
                             const std::string& progress) {
  char* error = nullptr;
  // Whatever the failure code, the journal calls throw JournalError and not Refused, so a caller
  // can tell trouble with the journal from trouble with the store.
  if (module().begin_sitting(recorder_, attempt_id.c_str(), skeleton.c_str(), progress.c_str(),
                             &error) != QUIZ_RECORDS_OK) {
    throw JournalError(take(error));
  }
}

void Recorder::write_progress(const std::string& attempt_id, const std::string& progress) {
  char* error = nullptr;
  if (module().write_progress(recorder_, attempt_id.c_str(), progress.c_str(), &error) !=
      QUIZ_RECORDS_OK) {
    throw JournalError(take(error));
  }
}

std::optional<UnfinishedSitting> Recorder::unfinished_sitting(
    const std::optional<std::string>& candidate, bool ask_store) {
  char* skeleton = nullptr;
  char* progress = nullptr;
  char* error = nullptr;
  // A null candidate means sittings are not narrowed to one person. An empty string is not null:
  // it is passed on as a candidate's name.
  if (module().unfinished_sitting(recorder_, candidate ? candidate->c_str() : nullptr,
                                  ask_store ? 1 : 0, &skeleton, &progress,
                                  &error) != QUIZ_RECORDS_OK) {
    throw JournalError(take(error));
  }
  // Success with no skeleton means there is no unfinished sitting. The module sets skeleton and
  // progress together, so progress needs no test of its own.
  if (skeleton == nullptr) return std::nullopt;
  return UnfinishedSitting{take(skeleton), take(progress)};
}

void Recorder::end_sitting(const std::string& attempt_id) {
  char* error = nullptr;
  if (module().end_sitting(recorder_, attempt_id.c_str(), &error) != QUIZ_RECORDS_OK) {
    throw JournalError(take(error));
  }
}

bool export_csv(const std::string& target, Export what,
                const std::function<bool(std::string_view chunk)>& write) {
  char* error = nullptr;
  const int code = module().export_csv(
      target.c_str(), what == Export::kAnswers ? QUIZ_EXPORT_ANSWERS : QUIZ_EXPORT_ATTEMPTS,
      forward, const_cast<std::function<bool(std::string_view)>*>(&write), &error);
  if (code == QUIZ_RECORDS_OK) return true;
  // The module leaves error null when the writer refused a chunk and fills it when the store
  // failed; with the same code for both, this is the only way to tell them apart.
  if (error == nullptr) return false;  // the output failed
  throw Refused(take(error));
}

bool write_report(const std::string& target, std::optional<std::span<const Question>> bank,
                  ReportFormat format, const std::function<bool(std::string_view chunk)>& write) {
  char* error = nullptr;
  // Declared outside the if because the call below takes pointers into them; inside it they would
  // be destroyed first.
  std::string identity, bank_json;
  if (bank) {
    identity = bank_identity(*bank);
    bank_json = write_json(QuestionBank(bank->begin(), bank->end()));
  }
  // Without a bank both pointers are null, and the module reports on the store without a bank
  // outline. An empty bank is still a bank and passes both texts.
  const int code = module().report(
      target.c_str(), bank ? identity.c_str() : nullptr, bank ? bank_json.c_str() : nullptr,
      format == ReportFormat::kJson ? QUIZ_REPORT_JSON : QUIZ_REPORT_HTML, forward,
      const_cast<std::function<bool(std::string_view)>*>(&write), &error);
  if (code == QUIZ_RECORDS_OK) return true;
  if (error == nullptr) return false;  // the output failed
  throw Refused(take(error));
}

PublishOutcome publish_exam(const std::string& target, const std::string& exam_json) {
  char* error = nullptr;
  int outcome = 0;
  if (module().publish(target.c_str(), exam_json.c_str(), &outcome, &error) != QUIZ_RECORDS_OK) {
    throw Refused(take(error));
  }
  // The module sends the same enum as an int, so both sides must be built with the same
  // PublishOutcome values.
  return static_cast<PublishOutcome>(outcome);
}

bool list_exams(const std::string& target,
                const std::function<bool(std::string_view chunk)>& write) {
  char* error = nullptr;
  const int code = module().list_exams(
      target.c_str(), forward, const_cast<std::function<bool(std::string_view)>*>(&write), &error);
  if (code == QUIZ_RECORDS_OK) return true;
  if (error == nullptr) return false;  // the output failed
  throw Refused(take(error));
}

bool room_sittings(const std::string& target, RoomFormat format,
                   const std::function<bool(std::string_view chunk)>& write) {
  char* error = nullptr;
  const int code =
      module().room(target.c_str(), format == RoomFormat::kCsv ? QUIZ_ROOM_CSV : QUIZ_ROOM_JSON,
                    forward, const_cast<std::function<bool(std::string_view)>*>(&write), &error);
  if (code == QUIZ_RECORDS_OK) return true;
  if (error == nullptr) return false;  // the output failed
  throw Refused(take(error));
}

bool tickets(const std::string& target, const std::string& exam_name,
             const std::optional<std::string>& roster_json, bool reissue,
             const std::function<bool(std::string_view chunk)>& write) {
  char* error = nullptr;
  // A null roster selects the listing of ticket states, where reissue has no effect; with a
  // roster, tickets are issued.
  const int code = module().tickets(
      target.c_str(), exam_name.c_str(), roster_json ? roster_json->c_str() : nullptr,
      reissue ? 1 : 0, forward, const_cast<std::function<bool(std::string_view)>*>(&write), &error);
  if (code == QUIZ_RECORDS_OK) return true;
  if (error == nullptr) return false;  // the output failed
  throw Refused(take(error));
}

ExamServer::ExamServer(const std::string& target) {
  char* error = nullptr;
  // Only the handle is made here; the connection waits for the first call(), so an unreachable
  // server shows up there.
  if (module().server_open(target.c_str(), &server_, &error) != QUIZ_RECORDS_OK) {
    throw Refused(take(error));
  }
}

ExamServer::~ExamServer() {
  // Needs no null test: the destructor does not run after a constructor that threw, and the
  // module's delete accepts null.
  module().server_close(server_);
}

ExamServer::Reply ExamServer::call(const std::string& function, const nlohmann::json& arguments) {
  char* reply = nullptr;
  char* error = nullptr;
  const int code =
      module().server_call(server_, function.c_str(), arguments.dump().c_str(), &reply, &error);
  // A refusal and a lost connection come back as replies, since the caller can carry on after
  // either. What remains is QUIZ_RECORDS_UNUSABLE, which throws.
  switch (code) {
    case QUIZ_RECORDS_OK:
      return {Outcome::kDone, take(reply)};
    case QUIZ_RECORDS_REFUSED:
      return {Outcome::kRefused, take(error)};
    case QUIZ_RECORDS_FAILED:
      return {Outcome::kUnreachable, take(error)};
    default:
      throw Refused(take(error));
  }
}

void ExamServer::hang_up() {
  module().server_hang_up(server_);
}

void init_store(const std::string& target) {
  char* error = nullptr;
  if (module().init_store(target.c_str(), &error) != QUIZ_RECORDS_OK) throw Refused(take(error));
}

std::string sha256_hex_of(const std::string& text) {
  // Pointer and length are passed rather than a C string, so a NUL inside the text is hashed like
  // any other byte.
  char* hex = module().sha256_hex(text.data(), text.size());
  // This function has no error output; null is its only sign of failure.
  if (hex == nullptr) throw Refused("SHA-256 failed");
  return take(hex);
}

std::string bank_identity(std::span<const Question> questions) {
  // Hashes the canonical text, so any change to what canonical_bank_text writes gives existing
  // banks a new identity.
  return sha256_hex_of(canonical_bank_text(questions));
}

std::string exam_identity(const ExamDescription& exam, const std::string& bank_identity) {
  // Here bank_identity is the parameter, which hides the function of that name: the bank's hash
  // must already have been worked out.
  return sha256_hex_of(exam_identity_text(exam, bank_identity));
}

}  // namespace records
