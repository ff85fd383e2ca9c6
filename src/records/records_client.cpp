/*
 * Lets the program use the records module through C functions found by name at run time. The first
 * call to module() loads the library and fills a table of function pointers that all later calls
 * share. Attempts cross the boundary as JSON, and texts come back as C strings that take copies
 * and releases. Failures reported by status or by a null hash become Refused exceptions.
 */
#include "records/records_client.h"

#include <memory>

#include "modules/load_module.h"
#include "questions/bank_identity.h"
#include "records/attempt_json.h"
#include "records/records_module.h"

namespace records {
namespace {

// The module's functions, resolved once.
struct Module {
  // The types are taken from the module header's declarations, so a changed signature there
  // changes the pointer here too.
  decltype(&quiz_recorder_open) recorder_open;
  decltype(&quiz_recorder_send_spooled) recorder_send_spooled;
  decltype(&quiz_recorder_keep) recorder_keep;
  decltype(&quiz_recorder_close) recorder_close;
  decltype(&quiz_records_export_csv) export_csv;
  decltype(&quiz_records_init_store) init_store;
  decltype(&quiz_records_sha256_hex) sha256_hex;
  decltype(&quiz_records_free) free;
};

const Module& module() {
  // A function-local static is initialised once, even with several threads calling. Should loading
  // throw, nothing is stored and the next call tries again.
  static const Module loaded = [] {
    void* handle = modules::load(QUIZ_RECORDS_MODULE);
    const auto resolve = [handle](const char* name) { return modules::symbol(handle, name); };
    Module m{};
    m.recorder_open = reinterpret_cast<decltype(m.recorder_open)>(resolve("quiz_recorder_open"));
    m.recorder_send_spooled =
        reinterpret_cast<decltype(m.recorder_send_spooled)>(resolve("quiz_recorder_send_spooled"));
    m.recorder_keep = reinterpret_cast<decltype(m.recorder_keep)>(resolve("quiz_recorder_keep"));
    m.recorder_close = reinterpret_cast<decltype(m.recorder_close)>(resolve("quiz_recorder_close"));
    m.export_csv = reinterpret_cast<decltype(m.export_csv)>(resolve("quiz_records_export_csv"));
    m.init_store = reinterpret_cast<decltype(m.init_store)>(resolve("quiz_records_init_store"));
    m.sha256_hex = reinterpret_cast<decltype(m.sha256_hex)>(resolve("quiz_records_sha256_hex"));
    m.free = reinterpret_cast<decltype(m.free)>(resolve("quiz_records_free"));
    return m;
  }();
  return loaded;
}

// A text the module made, copied and freed.
std::string take(char* text) {
  // The module's own free is used because its memory may come from another allocator than the
  // program's.
  return modules::take(text, module().free);
}

}  // namespace

Recorder::Recorder(const std::string& target, void (*warn)(const char*, void*), void* context) {
  char* error = nullptr;
  if (module().recorder_open(target.c_str(), nullptr, warn, context, &recorder_, &error) !=
      QUIZ_RECORDS_OK) {
    // A constructor that throws gets no destructor call, so recorder_close does not run after a
    // refusal.
    throw Refused(take(error));
  }
}

Recorder::~Recorder() {
  if (recorder_ != nullptr) module().recorder_close(recorder_);
}

int Recorder::send_spooled() {
  return module().recorder_send_spooled(recorder_);
}

std::optional<std::string> Recorder::keep(const Attempt& attempt) {
  char* line = module().recorder_keep(recorder_, attempt_to_json(attempt).c_str());
  // Null means there is nothing to tell the candidate: no text was made, so none is freed.
  if (line == nullptr) return std::nullopt;
  return take(line);
}

std::string export_csv(const std::string& target) {
  char* csv = nullptr;
  char* error = nullptr;
  if (module().export_csv(target.c_str(), &csv, &error) != QUIZ_RECORDS_OK) {
    // The status decides which of the two texts is read: error on a refusal, csv on success.
    throw Refused(take(error));
  }
  return take(csv);
}

void init_store(const std::string& target) {
  char* error = nullptr;
  if (module().init_store(target.c_str(), &error) != QUIZ_RECORDS_OK) throw Refused(take(error));
}

std::string bank_identity(std::span<const Question> questions) {
  const std::string text = canonical_bank_text(questions);
  // The length is passed along, so the hash covers the whole text and does not depend on a
  // terminating zero.
  char* hex = module().sha256_hex(text.data(), text.size());
  if (hex == nullptr) throw Refused("SHA-256 failed");
  return take(hex);
}

}  // namespace records
