/*
 * Puts a C interface over the attempt keeper, the stores and the reports, so that callers need
 * share no C++ types with it. The work mostly runs inside guarded(), which turns exceptions into a
 * result code and a malloc'd error text that the caller returns to quiz_records_free. Output goes
 * through the caller's write function, and a refused chunk gives QUIZ_RECORDS_FAILED with error
 * left untouched, so callers must set error to null beforehand. The two handle types hold state
 * between calls: a recorder holds its keeper, an exam server its target and a connection that is
 * dropped and remade as needed.
 */
#include "records_module/records_module.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "attempt/attempt_json.h"
#include "records/attempt_keeper.h"
#include "records/csv_export.h"
#include "records/postgres_store.h"
#include "records/sha256.h"
#include "records/store.h"
#include "report/item_analysis.h"
#include "text/control_characters.h"

// Callers hold only a pointer to this, so its contents can change without touching the C
// interface.
struct quiz_recorder {
  AttemptKeeper recorder;
};

// Connected on first use and again after a call that failed.
struct quiz_exam_server {
  // Kept so that a dropped connection can be opened again without the caller's help.
  std::string target;
  // Null means not connected: before the first call, after hang_up, and after a failure other than
  // a rejection.
  std::unique_ptr<PostgresStore> connection;
};

namespace {

// Allocates with malloc to match quiz_records_free. The extra byte is the closing NUL, so "ok"
// takes 3 bytes. Returns null when memory runs out.
char* copy(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// Runs action; no exception leaves the module.
template <class Action>
int guarded(char** error, Action action) {
  // On success error is not written. A kRejected failure becomes QUIZ_RECORDS_FAILED here; only
  // quiz_exam_server_call reports it separately. Types not derived from std::exception pass
  // through, which the CSV export uses to stop early.
  try {
    action();
    return QUIZ_RECORDS_OK;
  } catch (const StoreError& e) {
    *error = copy(e.what());
    return e.failure() == StoreFailure::kUnusable ? QUIZ_RECORDS_UNUSABLE : QUIZ_RECORDS_FAILED;
  } catch (const std::exception& e) {
    *error = copy(e.what());
    return QUIZ_RECORDS_FAILED;
  }
}

}  // namespace

extern "C" {

int quiz_recorder_open(const char* target, const char* spool_path, quiz_warn_fn warn, void* context,
                       quiz_recorder** recorder, char** error) {
  // The lambda copies warn and context because the keeper calls it after this function has
  // returned. kLater leaves asking the store to quiz_recorder_check_store.
  return guarded(error, [&] {
    *recorder = new quiz_recorder{AttemptKeeper(
        target, Spool(spool_path != nullptr ? spool_path : Spool::default_path()),
        [warn, context](const std::string& w) { warn(w.c_str(), context); }, {},
        AttemptKeeper::StoreCheck::kLater)};
  });
}

int quiz_recorder_check_store(quiz_recorder* recorder, char** error) {
  bool answered = false;
  const int code = guarded(error, [&] { answered = recorder->recorder.check_store(); });
  // A keeper that returns false has thrown nothing, so guarded() says OK; that is turned into
  // FAILED here, with no error text. An exception's own code is passed on as it is.
  return code == QUIZ_RECORDS_OK && !answered ? QUIZ_RECORDS_FAILED : code;
}

int quiz_recorder_finished_attempts(quiz_recorder* recorder, const char* candidate,
                                    const char* exam, long long* count, char** error) {
  std::optional<long long> found;
  const int code =
      guarded(error, [&] { found = recorder->recorder.finished_attempts(candidate, exam); });
  if (code != QUIZ_RECORDS_OK) return code;
  // Nothing found out is a failure without an error text, and count is left as the caller set it;
  // a real count of 0 takes the path below and succeeds.
  if (!found) return QUIZ_RECORDS_FAILED;
  *count = *found;
  return QUIZ_RECORDS_OK;
}

int quiz_recorder_send_spooled(quiz_recorder* recorder) {
  try {
    return recorder->recorder.send_spooled();
  } catch (const std::exception&) {
    // There is no error output, so an exception looks the same as a result of 0.
    return 0;
  }
}

int quiz_recorder_spooled(quiz_recorder* recorder) {
  try {
    return static_cast<int>(recorder->recorder.spooled());
  } catch (const std::exception&) {
    // Negative, because 0 already means an empty spool.
    return -1;
  }
}

char* quiz_recorder_keep(quiz_recorder* recorder, const char* attempt_json) {
  try {
    // Parsing is inside the try, so JSON that cannot be read also ends in the handler below and is
    // printed whole. A null return means there is no line to show.
    const auto line = recorder->recorder.keep(attempt_from_json(attempt_json));
    return line ? copy(*line) : nullptr;
  } catch (const std::exception& e) {
    // Not even the spool could be tried: the attempt goes to standard
    // error as it came, rather than nowhere.
    std::fprintf(stderr, "quiz: the result could not be kept (%s): %s\n", e.what(), attempt_json);
    return copy(AttemptKeeper::kLostLine);
  }
}

void quiz_recorder_close(quiz_recorder* recorder) {
  delete recorder;
}

int quiz_recorder_begin_sitting(quiz_recorder* recorder, const char* attempt_id,
                                const char* skeleton, const char* progress, char** error) {
  return guarded(error, [&] { recorder->recorder.begin_sitting(attempt_id, skeleton, progress); });
}

int quiz_recorder_write_progress(quiz_recorder* recorder, const char* attempt_id,
                                 const char* progress, char** error) {
  return guarded(error, [&] { recorder->recorder.write_progress(attempt_id, progress); });
}

int quiz_recorder_unfinished_sitting(quiz_recorder* recorder, const char* candidate, int ask_store,
                                     char** skeleton, char** progress, char** error) {
  *skeleton = nullptr;
  *progress = nullptr;
  return guarded(error, [&] {
    // Null and empty differ: null asks for no particular candidate, "" for one with an empty name.
    const auto whose = candidate != nullptr ? std::optional<std::string>(candidate) : std::nullopt;
    if (const auto sitting = recorder->recorder.unfinished_sitting(whose, ask_store != 0)) {
      *skeleton = copy(sitting->skeleton);
      *progress = copy(sitting->progress);
    }
  });
}

int quiz_recorder_end_sitting(quiz_recorder* recorder, const char* attempt_id, char** error) {
  return guarded(error, [&] { recorder->recorder.end_sitting(attempt_id); });
}

int quiz_records_export_csv(const char* target, int what, quiz_write_fn write, void* context,
                            char** error) {
  // Not derived from std::exception, so it goes straight through guarded() and no error text is
  // set; that absence tells the caller its own writer failed.
  struct OutputFailed {};
  try {
    return guarded(error, [&] {
      const auto store = open_store(target, StoreAccess::kRead);
      store->check_schema();
      const CsvSink sink = [&](std::string_view chunk) {
        // Throwing ends the export at the first refused chunk instead of reading the rest of a
        // possibly large store; the store is closed as the stack unwinds.
        if (write(chunk.data(), chunk.size(), context) != 0) throw OutputFailed{};
      };
      if (what == QUIZ_EXPORT_ANSWERS) {
        write_answers_csv(*store, sink);
      } else {
        write_attempts_csv(*store, sink);
      }
    });
  } catch (const OutputFailed&) {
    return QUIZ_RECORDS_FAILED;  // the program reports its own output's failure
  }
}

int quiz_records_report(const char* target, const char* bank_sha256, const char* bank_json,
                        int format, quiz_write_fn write, void* context, char** error) {
  std::string report;
  // The report is built whole before anything is written, so a store that fails halfway leaves no
  // partial output. It is held in memory and then goes out as a single chunk.
  const int code = guarded(error, [&] {
    std::optional<BankOutline> outline;
    // bank_json is read only when bank_sha256 is given, so the two must be passed together.
    if (bank_sha256 != nullptr) outline = outline_from_json(bank_sha256, bank_json);
    const auto store = open_store(target, StoreAccess::kRead);
    store->check_schema();
    report = item_analysis(*store, outline,
                           format == QUIZ_REPORT_JSON ? ReportText::kJson : ReportText::kHtml);
  });
  if (code != QUIZ_RECORDS_OK) return code;
  return write(report.data(), report.size(), context) == 0 ? QUIZ_RECORDS_OK : QUIZ_RECORDS_FAILED;
}

int quiz_records_init_store(const char* target, char** error) {
  // Opens for writing and does not call check_schema first, as a new store has no tables to check
  // yet.
  return guarded(error, [&] { open_store(target, StoreAccess::kWrite)->create_schema(); });
}

namespace {

// The exam server is PostgreSQL's alone; its tables are those of this program.
std::unique_ptr<PostgresStore> exam_server(const std::string& target) {
  if (target_kind(target) != TargetKind::kPostgres) {
    throw StoreError(StoreFailure::kUnusable, "an exam server is a PostgreSQL target");
  }
  auto server = std::make_unique<PostgresStore>(target);
  // Runs for each new connection, reconnections included, so a server whose schema changed in
  // between is noticed before it is used.
  server->check_schema();
  return server;
}

}  // namespace

int quiz_records_publish(const char* target, const char* exam_json, int* outcome, char** error) {
  return guarded(error,
                 [&] { *outcome = static_cast<int>(exam_server(target)->publish(exam_json)); });
}

int quiz_records_list_exams(const char* target, quiz_write_fn write, void* context, char** error) {
  bool refused = false;
  const int code = guarded(error, [&] {
    const auto server = exam_server(target);
    write_published_csv([&](const EachRow& each) { server->each_published(each); },
                        [&](std::string_view chunk) {
                          // After a refusal the listing still runs to its end, but write is not
                          // called again: if chunk 2 is refused, chunk 3 is dropped.
                          if (!refused && write(chunk.data(), chunk.size(), context) != 0) {
                            refused = true;
                          }
                        });
  });
  // A store error wins over a refused chunk, since it has a text to show. A refusal alone gives
  // FAILED with no text.
  return code == QUIZ_RECORDS_OK && refused ? QUIZ_RECORDS_FAILED : code;
}

int quiz_records_room(const char* target, int format, quiz_write_fn write, void* context,
                      char** error) {
  bool refused = false;
  const auto sink = [&](std::string_view chunk) {
    if (!refused && write(chunk.data(), chunk.size(), context) != 0) refused = true;
  };
  const int code = guarded(error, [&] {
    const auto server = exam_server(target);
    // Names and titles reach the invigilator's terminal and window as text
    // to read, never as commands to it or as a row reordered.
    const auto each = [&](const EachRow& row) {
      // Both formats take their sittings through this wrapper, so the escaping is done in one
      // place. A NULL cell stays NULL, leaving each format to decide how to show it.
      server->each_room_sitting([&](const AttemptStore::TextRow& cells) {
        AttemptStore::TextRow shown;
        for (const auto& cell : cells) {
          shown.push_back(cell ? std::optional(escape_listing_cell(*cell)) : std::nullopt);
        }
        row(shown);
      });
    };
    // The CSV has sittings only; lockouts are read and sent only with the JSON.
    if (format == QUIZ_ROOM_CSV) return write_room_csv(each, sink);
    nlohmann::json lockouts = nlohmann::json::array();
    server->each_room_lockout([&](const AttemptStore::TextRow& row) {
      lockouts.push_back({{"exam", escape_listing_cell(row.at(0).value_or(""))},
                          {"desk", escape_listing_cell(row.at(1).value_or(""))},
                          {"until", row.at(2).value_or("")}});
    });
    nlohmann::json sittings = nlohmann::json::array();
    // Matched to the row by position: the order must be that of the columns each_room_sitting
    // gives. With 13 keys, a row of 12 cells makes at(12) throw, and the call fails instead of
    // shifting values.
    constexpr const char* kKeys[] = {
        "attempt_id",   "candidate",  "desk",  "exam",  "started_at", "answered", "questions",
        "seconds_left", "last_heard", "state", "score", "percent",    "passed"};
    each([&](const AttemptStore::TextRow& row) {
      nlohmann::json sitting;
      // Values are sent as JSON strings, numbers included, and NULL becomes "", so a reader finds
      // all the keys in each sitting.
      for (std::size_t i = 0; i < std::size(kKeys); ++i) sitting[kKeys[i]] = row.at(i).value_or("");
      sittings.push_back(std::move(sitting));
    });
    // Sent as one chunk and only after both lists are complete, so a failure while reading them
    // writes nothing.
    sink(nlohmann::json{{"sittings", sittings}, {"lockouts", lockouts}}.dump());
  });
  return code == QUIZ_RECORDS_OK && refused ? QUIZ_RECORDS_FAILED : code;
}

int quiz_records_tickets(const char* target, const char* exam_name, const char* roster_json,
                         int reissue, quiz_write_fn write, void* context, char** error) {
  bool refused = false;
  const auto sink = [&](std::string_view chunk) {
    if (!refused && write(chunk.data(), chunk.size(), context) != 0) refused = true;
  };
  const int code = guarded(error, [&] {
    const auto server = exam_server(target);
    // The roster's presence picks the operation: without it ticket states are only listed, with it
    // tickets are issued. Each header must name its columns in the order its rows come.
    if (roster_json == nullptr) {
      write_listing_csv(
          "candidate,candidate_id,state,finished",
          [&](const EachRow& row) { server->each_ticket_state(exam_name, row); }, sink);
    } else {
      write_listing_csv(
          "candidate,candidate_id,ticket",
          [&](const EachRow& row) {
            server->each_issued_ticket(exam_name, roster_json, reissue != 0, row);
          },
          sink);
    }
  });
  return code == QUIZ_RECORDS_OK && refused ? QUIZ_RECORDS_FAILED : code;
}

int quiz_exam_server_open(const char* target, quiz_exam_server** server, char** error) {
  return guarded(error, [&] {
    // The target is examined without connecting, so a wrong one is refused at opening while a
    // server that is down is met at the first call.
    check_postgres_target(target);
    if (target_kind(target) != TargetKind::kPostgres) {
      throw StoreError(StoreFailure::kUnusable, "an exam server is a PostgreSQL target");
    }
    *server = new quiz_exam_server{target, nullptr};
  });
}

int quiz_exam_server_call(quiz_exam_server* server, const char* function,
                          const char* arguments_json, char** reply, char** error) {
  try {
    const nlohmann::json arguments = nlohmann::json::parse(arguments_json);
    PostgresStore::Params parameters;
    for (const auto& argument : arguments) {
      if (argument.is_null()) {
        parameters.emplace_back();
      } else {
        // Only strings and nulls are accepted. A number such as 5 makes get throw, which ends in
        // the last handler: QUIZ_RECORDS_UNUSABLE and a dropped connection.
        parameters.emplace_back(argument.get<std::string>());
      }
    }
    // If connecting or the schema check throws, nothing is assigned, so the next call starts
    // afresh.
    if (!server->connection) server->connection = exam_server(server->target);
    *reply = copy(server->connection->call_server_function(function, parameters));
    return QUIZ_RECORDS_OK;
  } catch (const StoreError& e) {
    *error = copy(e.what());
    // A rejection is the server's answer to this one call, so the connection is kept. The failures
    // below drop it, and the next call connects anew.
    if (e.failure() == StoreFailure::kRejected) return QUIZ_RECORDS_REFUSED;
    server->connection.reset();
    return e.failure() == StoreFailure::kUnusable ? QUIZ_RECORDS_UNUSABLE : QUIZ_RECORDS_FAILED;
  } catch (const std::exception& e) {
    *error = copy(e.what());
    server->connection.reset();
    return QUIZ_RECORDS_UNUSABLE;
  }
}

void quiz_exam_server_hang_up(quiz_exam_server* server) {
  // The target stays, so the next call reconnects; with no connection open this does nothing.
  server->connection.reset();
}

void quiz_exam_server_close(quiz_exam_server* server) {
  delete server;
}

char* quiz_records_sha256_hex(const char* bytes, size_t length) {
  try {
    // Length is explicit, so bytes needs no closing NUL and may contain some.
    return copy(sha256_hex(std::string_view(bytes, length)));
  } catch (const std::exception&) {
    return nullptr;
  }
}

void quiz_records_free(char* text) {
  // Pairs with the malloc in copy(); null is accepted and ignored.
  std::free(text);
}

}  // extern "C"
